/*
 * Checks which lines WinUserPCStatus logs and in what order. One test reaches it through LogGLInfo
 * on the real machine, the other feeds it scripted answers through SecurityQueries. Both capture
 * the log and compare the bare message texts.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "GLTestSupport.h"
#include "platform/pcstatus/SecurityQueries.h"
#include "pluginbase/OpenGL/GlobalOpenGL.h"
#include "pluginbase/OpenGL/WinUserPCStatus.h"

namespace {

// Keeps the order of the records but drops their levels, so the comparisons cover text and
// sequence only.
std::vector<std::string> Messages(const LogCapture& log) {
    std::vector<std::string> out;
    for (const CLogRecord& r : log.Records()) out.push_back(r.message);
    return out;
}

class ScriptedQueries final : public SecurityQueries {
public:
    bool IsAdministrator() override { return admin; }
    void FirewallProfiles(bool& d, bool& p, bool& u) override {
        // Throws before writing the three results; the exception's text is what the log shows
        // after "Error: ".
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
    // The private profile is off by default so that the test can tell a disabled profile from the
    // two enabled ones.
    bool admin = true, domain = true, priv = false, pub = true, firewallFails = false, antivirusFails = false;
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
    // Asks for one line more than the expected ones because the line after them is read below;
    // stopping here keeps that index in range.
    ASSERT_GE(lines.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
    // rfind from position 0 can only match at the very start, so 0 means the line begins with this
    // prefix.
    EXPECT_EQ(lines[expected.size()].rfind("GL vendor:", 0), 0u) << lines[expected.size()];
}

TEST(PCStatus, ProfilesInOrderAndEachFailingQueryGivesOneErrorLine) {
    auto queries = std::make_shared<ScriptedQueries>();
    {
        LogCapture log;
        WinUserPCStatus(queries).LogStatus();
        // The disabled private profile gets no line at all, while domain and public each get one.
        EXPECT_EQ(Messages(log),
                  (std::vector<std::string>{
                      "Check User PC Status begin ...", "The current process has Administrator privileges.",
                      "Domain Firewall is enabled.", "Public Firewall is enabled.", "Antivirus: Guard",
                      "Antivirus Status: Enabled", "Check User PC Status end"}));
    }
    queries->admin = false;
    queries->firewallFails = true;
    // With both queries throwing, one error line replaces each query's usual lines, and the
    // closing line must still come.
    queries->antivirusFails = true;
    LogCapture log;
    WinUserPCStatus(queries).LogStatus();
    EXPECT_EQ(Messages(log), (std::vector<std::string>{
                                 "Check User PC Status begin ...",
                                 "The current process does NOT have Administrator privileges.",
                                 "Error: COM initialization failed.",
                                 "Error: Failed to initialize COM library", "Check User PC Status end"}));
}
