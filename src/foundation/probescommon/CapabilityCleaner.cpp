/*
 * Runs two regex passes over a copy of the list; both patterns are compiled once, on the first
 * call, and reused.
 */
#include "src/foundation/probescommon/CapabilityCleaner.h"

#include <regex>

std::string CapabilityCleaner::Clean(const std::string& capabilities) {
    static const std::regex extras("( EXPORT_IMPORT)|( BIN)|( GPU_HW_MATMUL)|( WINOGRAD)");
    static const std::regex doubleBlank("  ");
    const std::string removed = std::regex_replace(capabilities, extras, "");
    return std::regex_replace(removed, doubleBlank, " ");
}
