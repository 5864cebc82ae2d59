/*
 * Once Arm has run, a broken X connection ends the process inside Xlib's error callback, without
 * running exit handlers or static destructors.
 */
#include "platform/process/XConnectionLoss.h"

#include <X11/Xlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int OnIoError(Display* display) {
    // Saved first, because later calls may change errno.
    const int error = errno;
    // On Linux the main thread's id equals the process id.
    const bool mainThread = ::syscall(SYS_gettid) == ::getpid();
    char line[256];
    const int length = std::snprintf(
        line, sizeof line, "The X11 connection to %s broke (errno %d, Xlib on %s): ending at once\n",
        DisplayString(display), error, mainThread ? "the main thread" : "another thread");
    // Written at once, unbuffered; stdout may hold console lines of the log.
    if (length > 0) (void)::write(STDERR_FILENO, line, std::strlen(line));
    std::fflush(stdout);
    ::_exit(EXIT_FAILURE);
}

}  // namespace

void XConnectionLoss::Arm() {
    XSetIOErrorHandler(&OnIoError);
}
