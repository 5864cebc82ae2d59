#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/process/ExitGuard.h"

namespace {

// The write end of the pipe the child's exit handler reports on (a handler takes no argument).
int gHandlerPipe = -1;

void ReportHandlerRan() {
    const char mark = 'A';
    (void)::write(gHandlerPipe, &mark, 1);
}

struct ExitCase {
    const char* name;
    bool armed;
    bool busy;
    bool disarmed;  // armed, then given an empty function
    bool handlerRuns;
};

// A child registers an exit handler, arms the guard (or not) and calls exit(3) on its main thread:
// the code always comes through; the earlier handler runs only when the guard let exit go on.
TEST(ExitGuard, ExitWhileBusyEndsWithItsCodeBeforeEarlierHandlers) {
    const ExitCase cases[] = {
        {"busy", true, true, false, false},
        {"idle", true, false, false, true},
        {"not armed", false, false, false, true},
        {"busy, disarmed", true, true, true, true},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            gHandlerPipe = fds[1];
            std::atexit(&ReportHandlerRan);
            const bool busy = c.busy;
            if (c.armed) ExitGuard::Arm([busy] { return busy; });
            if (c.disarmed) ExitGuard::Arm({});
            std::exit(3);
        }
        ::close(fds[1]);
        std::string marks;
        char buffer[8];
        ssize_t n = 0;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) marks.append(buffer, static_cast<size_t>(n));
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 3);
        EXPECT_EQ(marks == "A", c.handlerRuns) << "handler marks: '" << marks << "'";
    }
}

}  // namespace
