#pragma once
// Drops the capability entries that are no precision (EXPORT_IMPORT, BIN, GPU_HW_MATMUL, WINOGRAD)
// from a blank-separated capability list. Only entries after a blank are removed, so one at the
// very start stays; double blanks left behind become one.

#include <string>

class CapabilityCleaner {
public:
    static std::string Clean(const std::string& capabilities);
};
