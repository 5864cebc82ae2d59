/*
 * Checks the log lines of the user's PC security status, both from WinUserPCStatus alone and as
 * the first part of GlobalOpenGL::LogGLInfo. Fake SecurityQueries objects supply the answers or
 * raise errors, and the captured messages are compared in order. The tests pin down three
 * outcomes: a standard exception costs one error line, another kind of exception ends the check
 * but not the start-up, and an unusable GL driver does not suppress the status.
 */
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "GLTestSupport.h"
#include "src/foundation/pcstatus/SecurityQueries.h"
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/WinUserPCStatus.h"

namespace {

// Keeps only the texts, in logging order, so that a whole run compares with one vector. A test
// that needs the level has to go back to the records.
std::vector<std::string> Messages(const LogCapture& log) {
    std::vector<std::string> out;
    for (const CLogRecord& r : log.Records()) out.push_back(r.message);
    return out;
}

class ScriptedQueries final : public SecurityQueries {
public:
    bool IsAdministrator() override { return admin; }
    void FirewallProfiles(bool& d, bool& p, bool& u) override {
        // Throws before the outputs are written, so the caller has no profile values to report and
        // logs only the error text.
        if (firewallFails) throw std::runtime_error("COM initialization failed.");
        d = domain;
        p = priv;
        u = pub;
    }
    void Antivirus(std::string& name, bool& enabled) override {
        if (antivirusFails) throw std::runtime_error("Failed to initialize COM library");
        name = "Guard";
        enabled = true;
    }
    // The defaults mix on and off: with the private profile off, the expected log has lines for
    // the domain and public firewalls and none for the private one.
    bool admin = true, domain = true, priv = false, pub = true, firewallFails = false, antivirusFails = false;
};

// A query that fails with something that is not a standard exception, which the status log lets
// through.
class BrokenQueries final : public SecurityQueries {
public:
    // An int does not match a handler for std::exception, so it leaves the status check. The other
    // two queries keep the base class's behaviour.
    bool IsAdministrator() override { throw 7; }
};

}  // namespace

TEST(PCStatus, ThisMachineLogsItsLinesFromBeginToEndBeforeTheGLLines) {
    GlobalOpenGL& global = GlobalOpenGL::Instance();  // its own start-up lines come before the capture
    LogCapture log;
    ASSERT_TRUE(global.LogGLInfo(nullptr));
    const auto lines = Messages(log);
    const std::vector<std::string> expected = {
        "Check User PC Status begin ...",
        geteuid() == 0 ? "The current process has Administrator privileges."
                       : "The current process does NOT have Administrator privileges.",
        "Antivirus: N/A", "Antivirus Status: Disabled", "Check User PC Status end"};
    // The extra line is the first GL line. Stopping here on a short log keeps the indexing below
    // within the vector.
    ASSERT_GE(lines.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
    // A match of rfind at position 0 means "starts with"; the vendor name after the prefix depends
    // on the driver.
    EXPECT_EQ(lines[expected.size()].rfind("GL vendor:", 0), 0u) << lines[expected.size()];
}

TEST(PCStatus, ProfilesInOrderAndEachFailingQueryGivesOneErrorLine) {
    auto queries = std::make_shared<ScriptedQueries>();
    {
        LogCapture log;
        WinUserPCStatus(queries).LogStatus();
        EXPECT_EQ(Messages(log),
                  (std::vector<std::string>{
                      "Check User PC Status begin ...", "The current process has Administrator privileges.",
                      "Domain Firewall is enabled.", "Public Firewall is enabled.", "Antivirus: Guard",
                      "Antivirus Status: Enabled", "Check User PC Status end"}));
    }
    // The status objects share this one query object, so changing its flags scripts the next run.
    // Each failing query puts a single error line in place of its normal lines, and the end line
    // is still written.
    queries->admin = false;
    queries->firewallFails = true;
    queries->antivirusFails = true;
    LogCapture log;
    WinUserPCStatus(queries).LogStatus();
    EXPECT_EQ(Messages(log), (std::vector<std::string>{
                                 "Check User PC Status begin ...",
                                 "The current process does NOT have Administrator privileges.",
                                 "Error: COM initialization failed.",
                                 "Error: Failed to initialize COM library", "Check User PC Status end"}));
}

TEST(PCStatus, AFailureTheStatusLetsThroughIsLoggedAndStartUpGoesOn) {
    GlobalOpenGL& global = GlobalOpenGL::Instance();
    LogCapture log;
    ASSERT_TRUE(global.LogGLInfo(nullptr, std::make_shared<BrokenQueries>()));
    const auto lines = Messages(log);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Check User PC Status begin ...");
    EXPECT_EQ(lines[1], "Checking User PC Status Failed.");
    EXPECT_EQ(lines[2].rfind("GL vendor:", 0), 0u) << lines[2];
    for (const CLogRecord& record : log.Records()) {
        if (record.message == "Checking User PC Status Failed.") {
            EXPECT_EQ(record.level, LOGLEVEL_INFO);
        }
    }
}

// Without a usable GL driver the main device is not valid: the security state is logged all the
// same, before the GL check fails. Run in a child process whose GL driver path leads nowhere.
TEST(PCStatusDeathTest, StatusIsLoggedAlsoWhenTheMainDeviceIsNotValid) {
    // The threadsafe style starts the test program anew for the child, so GL state already loaded
    // in this process cannot hide the changed driver path.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if LogGLInfo returned false, the begin line came first and the
    // end line was logged. It repeats the captured lines on stderr because that is the stream the
    // expected pattern is matched against.
    EXPECT_EXIT(
        {
            ::setenv("LIBGL_DRIVERS_PATH", "/nonexistent-gl-drivers", 1);
            GlobalOpenGL global;  // its failed start-up lines come before the capture
            LogCapture log;
            const bool usable = global.LogGLInfo(nullptr, std::make_shared<ScriptedQueries>());
            const auto lines = Messages(log);
            for (const std::string& line : lines) std::cerr << "line: " << line << "\n";
            const bool begun = !lines.empty() && lines.front() == "Check User PC Status begin ...";
            const bool ended =
                std::find(lines.begin(), lines.end(), "Check User PC Status end") != lines.end();
            std::exit(!usable && begun && ended ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "line: Check User PC Status end");
}
