#pragma once
// Whether the X11 desktop composites windows: a compositing manager owns the screen's
// _NET_WM_CM_Sn selection. Without one, a translucent window's transparent pixels are shown as
// they are stored (black) instead of blended with what lies below. Off X11 the answer is true:
// the other platforms compose every window.

class CompositingManager {
public:
    // Asked of the X server at each call (a round trip): a manager may start or stop at any time.
    static bool isRunning();
};
