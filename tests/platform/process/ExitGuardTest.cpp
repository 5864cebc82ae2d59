#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "src/platform/process/ExitGuard.h"
#include "tests/support/ChildEnd.h"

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
        const testsupport::ReportingChild child = testsupport::ForkReporting([&c](int reports) {
            gHandlerPipe = reports;
            std::atexit(&ReportHandlerRan);
            const bool busy = c.busy;
            if (c.armed) ExitGuard::Arm([busy] { return busy; });
            if (c.disarmed) ExitGuard::Arm({});
            std::exit(3);
        });
        ASSERT_GE(child.pid, 0);
        const testsupport::ChildEnding ending =
            testsupport::AwaitChild(child, std::chrono::steady_clock::now() + std::chrono::seconds(60));
        ASSERT_TRUE(ending.ended) << "the child did not end";
        const int status = ending.status;
        const std::string& marks = ending.reports;
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 3);
        EXPECT_EQ(marks == "A", c.handlerRuns) << "handler marks: '" << marks << "'";
    }
}

}  // namespace
