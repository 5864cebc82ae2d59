#pragma once
// Brings a top-level window to the front with the input focus when the user asked for it from
// outside the window (a second start of the program). On X11 with a window manager that keeps
// _NET_ACTIVE_WINDOW, the request goes to it as a pager's (source 2), which focus-stealing rules do
// not hold back; without one, the window is raised and takes the input focus at the server's
// current time. Other platforms get Qt's own raise and activation.

class QWindow;

class WindowActivation {
public:
    WindowActivation() = delete;

    static void ForceActivate(QWindow* window);
};
