#pragma once

#include <memory>
#include <string>

class SecurityQueries;

// Writes the machine's security state into the start-up log: administrator rights, the firewall
// profiles that are on and the antivirus product. Never changes anything and never fails start-up.
class WinUserPCStatus {
public:
    // Platform queries by default.
    explicit WinUserPCStatus(std::shared_ptr<SecurityQueries> queries = nullptr);

    void LogStatus();
    // Name "N/A" and off unless a product is found; throws std::runtime_error when the query fails.
    void QueryAntivirus(std::string& name, bool& enabled);

private:
    std::shared_ptr<SecurityQueries> mQueries;
};
