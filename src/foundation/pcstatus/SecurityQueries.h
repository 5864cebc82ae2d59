#pragma once

#include <string>

// The machine's security state as this platform can read it, without running outside commands:
// administrator means an effective user id of 0; no firewall profile and no antivirus product can be
// read here. Each query may throw std::runtime_error; replaceable so the error paths can be run.
class SecurityQueries {
public:
    virtual ~SecurityQueries() = default;
    virtual bool IsAdministrator();
    // Whether the domain, private and public firewall profiles are on; false when unknown.
    virtual void FirewallProfiles(bool& domainOn, bool& privateOn, bool& publicOn);
    // The last antivirus product listed and whether it is enabled ("N/A", off when none).
    virtual void Antivirus(std::string& name, bool& enabled);
};
