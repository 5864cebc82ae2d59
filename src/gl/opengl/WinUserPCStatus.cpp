/*
 * Runs three independent queries and logs each result as it arrives. Each query has its own
 * exception handler, so a failing one costs only its own lines and the rest still run.
 */
#include "src/gl/opengl/WinUserPCStatus.h"

#include <exception>

#include "src/foundation/pcstatus/SecurityQueries.h"
#include "src/foundation/utils/Logging.h"

WinUserPCStatus::WinUserPCStatus(std::shared_ptr<SecurityQueries> queries)
    : mQueries(queries ? std::move(queries) : std::make_shared<SecurityQueries>()) {}

void WinUserPCStatus::QueryAntivirus(std::string& name, bool& enabled) {
    // Defaults are written before the query, so a query that leaves them alone still yields
    // defined values.
    name = "N/A";
    enabled = false;
    mQueries->Antivirus(name, enabled);
}

void WinUserPCStatus::LogStatus() {
    LOG_INFO("Check User PC Status begin ...");
    bool admin = false;
    try {
        admin = mQueries->IsAdministrator();
    } catch (const std::exception&) {
        // A failed check is logged the same way as missing administrator rights.
        admin = false;
    }
    LOG_INFO(admin ? "The current process has Administrator privileges."
                   : "The current process does NOT have Administrator privileges.");
    try {
        bool domainOn = false, privateOn = false, publicOn = false;
        mQueries->FirewallProfiles(domainOn, privateOn, publicOn);
        // A profile that is off leaves no line, so with all three off the log shows nothing about
        // the firewall.
        if (domainOn) LOG_INFO("Domain Firewall is enabled.");
        if (privateOn) LOG_INFO("Private Firewall is enabled.");
        if (publicOn) LOG_INFO("Public Firewall is enabled.");
    } catch (const std::exception& e) {
        LOG_INFO("Error: %s", e.what());
    }
    try {
        std::string name = "N/A";
        bool enabled = false;
        QueryAntivirus(name, enabled);
        LOG_INFO("Antivirus: %s", name.c_str());
        LOG_INFO("Antivirus Status: %s", enabled ? "Enabled" : "Disabled");
    } catch (const std::exception& e) {
        LOG_INFO("Error: %s", e.what());
    }
    LOG_INFO("Check User PC Status end");
}
