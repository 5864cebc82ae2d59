/*
 * Reports administrator rights from the effective user id, where 0 is root, and gives fixed values
 * for firewall and antivirus state.
 */
#include "src/foundation/pcstatus/SecurityQueries.h"

#include <unistd.h>

bool SecurityQueries::IsAdministrator() {
    return geteuid() == 0;
}

void SecurityQueries::FirewallProfiles(bool& domainOn, bool& privateOn, bool& publicOn) {
    domainOn = privateOn = publicOn = false;
}

void SecurityQueries::Antivirus(std::string& name, bool& enabled) {
    name = "N/A";
    enabled = false;
}
