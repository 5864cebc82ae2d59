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

#include "src/platform/process/XConnectionLoss.h"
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
        const std::string displayName = xvfb.display.toStdString();
        const testsupport::ReportingChild child = testsupport::ForkReporting([&](int reports) {
            gReportPipe = reports;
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
        });
        ASSERT_GE(child.pid, 0);
        char mark = 0;
        ASSERT_EQ(::read(child.reports, &mark, 1), 1) << "the child did not connect";
        ASSERT_EQ(mark, 'R');
        ::kill(xvfb.pid, SIGTERM);
        ::waitpid(xvfb.pid, nullptr, 0);
        xvfb.pid = -1;

        const testsupport::ChildEnding ending =
            testsupport::AwaitChild(child, std::chrono::steady_clock::now() + 60s);
        if (!ending.ended) {
            ADD_FAILURE() << "the child did not end";
            continue;
        }
        const int status = ending.status;
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(ending.reports, "") << "E: the exit handler ran";
    }
}

// Xlib's writes can meet a socket the gone server has just closed. Once armed, such a write fails
// with EPIPE (so the I/O error handler ends the process with 1) instead of ending the process by
// SIGPIPE, while a program the process starts still dies of SIGPIPE as usual (an ignored signal
// would be inherited across exec). The child reports P for the failed write and D for the default
// kept by a started shell.
TEST(XConnectionLoss, AWriteToAClosedConnectionFailsAndStartedProgramsKeepTheDefault) {
    const testsupport::ReportingChild child = testsupport::ForkReporting([](int reports) {
        gReportPipe = reports;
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
    });
    ASSERT_GE(child.pid, 0);
    const testsupport::ChildEnding ending = testsupport::AwaitChild(child, std::chrono::steady_clock::now() + 60s);
    ASSERT_TRUE(ending.ended) << "the child did not end";
    const int status = ending.status;
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ending.reports, "PD");
}

}  // namespace
