#pragma once
// Ends the process at once (_exit with exit's own code, before any static object is destroyed) when
// exit() is called on the arming thread while `busy` answers true: Qt's X platform calls exit(1) on
// the GUI thread when its X connection breaks, while the start-up's loading thread uses those objects.
// It relies on a thread's thread_local objects being destroyed first in exit; arm the main thread
// only, as another thread's are also destroyed when that thread ends by itself.

#include <functional>

class ExitGuard {
public:
    // Arms the guard on the calling thread, replacing an earlier `busy`; an empty function disarms
    // it. `busy` runs inside exit, before anything was destroyed.
    static void Arm(std::function<bool()> busy);
};
