#pragma once
// Mesa's X11 window-system code faults on the replies of an X server that has gone (seen in
// eglCreateWindowSurface, with the server ended just after the main window showed, before Qt's
// event handling had met the break). A round trip on the program's own X connection before such a
// call finds the server gone; the process then ends at once, as on Xlib's I/O error: the log has
// written its lines through and the settings are only ever replaced whole.

class XServerAnswer {
public:
    // Ends the process (_exit(1), one line on stderr) unless the X server answers a round trip on
    // Qt's connection. Returns at once on another window system.
    static void EndUnlessAnswering();
    // The socket of Qt's X connection, or -1 on another window system.
    static int ConnectionSocket();
};
