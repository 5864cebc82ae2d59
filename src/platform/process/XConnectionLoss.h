#pragma once
// Ends the process at once (_exit(1), no static object destroyed, no exit handler run) when Xlib
// finds its X connection broken, on whichever thread met it. Xlib's own handler (and Qt's, which
// prints a line and calls it) calls exit(1) there while keeping the display locked for good: exit
// then destroys the static objects under the threads still running and can wait for good on what
// they hold. Nothing is lost by skipping it: the log writes its lines through and the settings are
// only ever replaced whole.

class XConnectionLoss {
public:
    // Replaces the process's Xlib I/O error handler and catches SIGPIPE, so a write to the gone
    // server's socket fails instead of ending the process by a signal (the programs it starts keep the
    // default). Qt installs its own handler when it opens the display: arm after the application
    // object is made, before other threads use X.
    static void Arm();
};
