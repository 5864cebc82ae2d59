#include "src/platform/process/XConnectionLoss.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int OnIoError(Display* display) {
    const int error = errno;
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

// Caught, not ignored: a handler is reset to the default on exec, so the programs this process
// starts keep the usual SIGPIPE, while ignoring it would be inherited.
void OnBrokenPipe(int) {}

}  // namespace

void XConnectionLoss::Arm() {
    XSetIOErrorHandler(&OnIoError);
    // xcb writes to the server's socket with writev: when the server has closed it between xcb's
    // poll and the write, the default SIGPIPE would end the process by a signal before the I/O error
    // handler runs. Caught, the write fails with EPIPE and the connection's loss takes the path above.
    struct sigaction action {};
    action.sa_handler = &OnBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}
