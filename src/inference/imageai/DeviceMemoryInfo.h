#pragma once
// The machine's memory figures when a model key is requested, in bytes (0 when unknown). Carried
// in every model key for the tile-size choice; the inference host never reads them.

#include <cstdint>

struct DeviceMemoryInfo {
    int64_t hostTotal = 0;
    int64_t hostUsed = 0;
    int64_t dedicatedTotal = 0;
    int64_t sharedTotal = 0;
    int64_t dedicatedUsed = 0;
    int64_t sharedUsed = 0;

    bool operator==(const DeviceMemoryInfo&) const = default;
};
