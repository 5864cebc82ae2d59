#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "src/platform/process/FaultHandler.h"
#include "tests/support/ChildEnd.h"
#include "tests/foundation/utils/FileTestSupport.h"

namespace {

using namespace std::chrono_literals;

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WaitForFile(const std::string& path, std::chrono::seconds timeout = 30s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    struct stat info {};
    while (::stat(path.c_str(), &info) != 0) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Held by the faulting thread; a fork preparation that needs it never returns, as the allocator's
// arena locks do when a crash happens inside malloc.
std::mutex gHeldByTheFaultingThread;
void NeedsTheHeldLock() {
    gHeldByTheFaultingThread.lock();
    gHeldByTheFaultingThread.unlock();
}

struct FaultCase {
    const char* name;
    int signalNumber;
    bool lockHeld;
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
    *out << fault.name << (fault.lockHeld ? " with a lock held" : "");
}

class FaultHandlerTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultHandlerTest, TheProcessWritesItsReportStartsTheReporterAndEndsByTheSignal) {
    const FaultCase fault = GetParam();
    testsupport::TempFolder temp;
    const std::string report = temp / "20261215-101010.dmp";
    const std::string log = temp / "run.log";
    const std::string seen = temp / "reporter-args";
    // The reporter stands in for the program: it writes down the arguments it was started with.
    const std::string reporter = temp / "reporter.sh";
    {
        std::ofstream script(reporter);
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << seen << ".part' && mv '" << seen << ".part' '" << seen
               << "'\n";
    }
    ASSERT_EQ(::chmod(reporter.c_str(), 0700), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!FaultHandler::install(report, log, reporter)) ::_exit(3);
        if (fault.lockHeld) {
            if (::pthread_atfork(&NeedsTheHeldLock, nullptr, nullptr) != 0) ::_exit(4);
            gHeldByTheFaultingThread.lock();
        }
        ::raise(fault.signalNumber);
        ::_exit(5);  // not reached: the handler ends the process by the signal
    }

    int status = 0;
    if (!testsupport::WaitForChildEnd(child, status, std::chrono::steady_clock::now() + 30s)) FAIL() << "the faulting process hung in its handler";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), fault.signalNumber);

    const std::string text = ReadText(report);
    EXPECT_NE(text.find(std::string("signal: ") + fault.name + " (" + std::to_string(fault.signalNumber) + ")"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("log: " + log), std::string::npos) << text;

    ASSERT_TRUE(WaitForFile(seen)) << "no reporter started";
    EXPECT_EQ(ReadText(seen), "Crash Reporter\n" + report + "\n" + log + "\n");
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultHandlerTest,
                         ::testing::Values(FaultCase{"SIGSEGV", SIGSEGV, false}, FaultCase{"SIGABRT", SIGABRT, false},
                                           FaultCase{"SIGSEGV", SIGSEGV, true}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name) + (info.param.lockHeld ? "WithALockHeld" : "");
                         });

// A fault met once the X server has closed the program's connection (Mesa following the gone
// server's missing replies) is the server's loss: the process ends with 1 and a line on stderr,
// without a report or a reporter. With the connection still open the fault is the program's own and
// is reported as ever. A socket pair stands for the connection; its other end is the server.
TEST(FaultHandlerWindowSystem, AFaultAfterTheServerClosedTheConnectionEndsWithoutAReport) {
    const struct {
        const char* name;
        bool serverClosed;
    } cases[] = {{"server closed", true}, {"server still there", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder temp;
        const std::string report = temp / "20261218-101010.dmp";
        const std::string seen = temp / "reporter-started";
        const std::string reporter = temp / "reporter.sh";
        {
            std::ofstream script(reporter);
            script << "#!/bin/sh\ntouch '" << seen << "'\n";
        }
        ASSERT_EQ(::chmod(reporter.c_str(), 0700), 0);
        const testsupport::ReportingChild child = testsupport::ForkReporting([&](int errors) {
            ::dup2(errors, STDERR_FILENO);
            int connection[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM, 0, connection) != 0) ::_exit(3);
            if (!FaultHandler::install(report, temp / "run.log", reporter)) ::_exit(4);
            FaultHandler::setWindowSystemSocket(connection[0]);
            if (c.serverClosed) ::close(connection[1]);
            ::raise(SIGSEGV);
            ::_exit(5);
        });
        ASSERT_GE(child.pid, 0);
        const testsupport::ChildEnding ending = testsupport::AwaitChild(child, std::chrono::steady_clock::now() + 30s);
        if (!ending.ended) {
            ADD_FAILURE() << "the faulting process hung in its handler";
            continue;
        }
        const int status = ending.status;
        const std::string& errorText = ending.reports;
        if (c.serverClosed) {
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            EXPECT_EQ(WEXITSTATUS(status), 1);
            EXPECT_NE(errorText.find("The X11 connection was closed by the server before SIGSEGV: ending at once"),
                      std::string::npos)
                << errorText;
            // Without a report no reporter is started.
            struct stat info {};
            EXPECT_NE(::stat(report.c_str(), &info), 0) << "a report was written";
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            EXPECT_EQ(WTERMSIG(status), SIGSEGV);
            EXPECT_NE(ReadText(report).find("signal: SIGSEGV (11)"), std::string::npos);
            EXPECT_TRUE(WaitForFile(seen)) << "no reporter started";
        }
    }
}

}  // namespace
