#pragma once
// One display adapter with its memory figures (byte counts): the one record the hardware queries
// answer and the widget kit's memory plot draws.

#include <cstdint>
#include <string>

struct AdapterMemoryInfo {
    uint64_t adapterId = 0;
    std::string description;
    std::string hardwareId;
    std::string compatibleId;
    uint64_t dedicatedLimit = 0;
    uint64_t sharedLimit = 0;
    uint64_t dedicatedResident = 0;
    uint64_t sharedResident = 0;
};
