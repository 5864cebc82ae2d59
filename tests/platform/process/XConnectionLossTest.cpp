#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/process/XConnectionLoss.h"
#include "tests/support/ChildEnd.h"
#include "tests/support/OwnXvfb.h"

// After Qt's headers: Xlib defines macros (None, Bool, Status) that Qt's names collide with.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

// The write end of the pipe the child reports on (an exit handler takes no argument).
int gReportPipe = -1;

void Report(char mark) {
    (void)::write(gReportPipe, &mark, 1);
}

void ReportExitHandlerRan() {
    Report('E');
}

// Requests round trips until the connection breaks (Xlib then calls its I/O error handler).
void UseUntilBroken(Display* display) {
    for (;;) {
        XNoOp(display);
        XSync(display, False);
        std::this_thread::sleep_for(10ms);
    }
}

struct LossCase {
    const char* name;
    bool onOtherThread;  // the break is met by a thread other than the main one
};

// A child opens a connection to an X server of its own, arms the handler, registers an exit
// handler (standing for the static objects exit would destroy under the other threads) and meets
// the server's end on the chosen thread. It ends at once with 1, its exit handler not run; a child
// not ended within a minute counts as hung.
TEST(XConnectionLoss, BreakEndsTheProcessAtOnceOnAnyThread) {
    const LossCase cases[] = {
        {"main thread", false},
        {"other thread", true},
    };
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::OwnXvfb xvfb("640x480x24");
        ASSERT_FALSE(xvfb.display.isEmpty()) << "Xvfb did not start";
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const std::string displayName = xvfb.display.toStdString();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            gReportPipe = fds[1];
            XInitThreads();
            Display* display = XOpenDisplay(displayName.c_str());
            if (!display) ::_exit(90);
            XConnectionLoss::Arm();
            std::atexit(&ReportExitHandlerRan);
            Report('R');
            if (c.onOtherThread) {
                // The main thread waits meanwhile, as the GUI thread can wait on a worker.
                std::thread user(&UseUntilBroken, display);
                user.join();
            } else {
                UseUntilBroken(display);
            }
            ::_exit(91);
        }
        ::close(fds[1]);
        char mark = 0;
        ASSERT_EQ(::read(fds[0], &mark, 1), 1) << "the child did not connect";
        ASSERT_EQ(mark, 'R');
        ::kill(xvfb.pid, SIGTERM);
        ::waitpid(xvfb.pid, nullptr, 0);
        xvfb.pid = -1;

        // The marks until the child's end closes the pipe, then its status; a child not ended
        // within a minute counts as hung.
        const auto end = std::chrono::steady_clock::now() + 60s;
        const std::string marks = testsupport::ReadUntilClosed(fds[0], end);
        ::close(fds[0]);
        int status = 0;
        if (!testsupport::WaitForChildEnd(child, status, end)) {
            ADD_FAILURE() << "the child did not end";
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(marks, "") << "E: the exit handler ran";
    }
}

// Xlib's writes can meet a socket the gone server has just closed. Once armed, such a write fails
// with EPIPE (so the I/O error handler ends the process with 1) instead of ending the process by
// SIGPIPE, while a program the process starts still dies of SIGPIPE as usual (an ignored signal
// would be inherited across exec). The child reports P for the failed write and D for the default
// kept by a started shell.
TEST(XConnectionLoss, AWriteToAClosedConnectionFailsAndStartedProgramsKeepTheDefault) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        gReportPipe = fds[1];
        XConnectionLoss::Arm();
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) ::_exit(90);
        ::close(pair[1]);
        const char byte = 'x';
        if (::write(pair[0], &byte, 1) == -1 && errno == EPIPE) Report('P');
        const pid_t shell = ::fork();
        if (shell == 0) {
            ::execl("/bin/sh", "sh", "-c", "kill -PIPE $$; exit 7", static_cast<char*>(nullptr));
            ::_exit(91);
        }
        int status = 0;
        if (shell > 0 && ::waitpid(shell, &status, 0) == shell && WIFSIGNALED(status) &&
            WTERMSIG(status) == SIGPIPE)
            Report('D');
        ::_exit(0);
    }
    ::close(fds[1]);
    const auto end = std::chrono::steady_clock::now() + 60s;
    const std::string marks = testsupport::ReadUntilClosed(fds[0], end);
    ::close(fds[0]);
    int status = 0;
    ASSERT_TRUE(testsupport::WaitForChildEnd(child, status, end)) << "the child did not end";
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(marks, "PD");
}

}  // namespace
