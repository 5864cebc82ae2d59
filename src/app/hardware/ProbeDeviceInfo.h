#pragma once
// One device line of the OpenVINO probe. Every field starts empty or zero; a field its line lacks
// keeps that value.

#include <cstdint>
#include <string>

struct ProbeDeviceInfo {
    std::string driver;
    int deviceIndex = 0;  // -1 CPU, 0 or more GPU number, -2 NPU
    std::string luid;
    std::string name;  // trimmed
    std::string type;
    std::string precision;
    uint64_t gpuMemory = 0;
    int execUnits = 0;
    std::string version;
};
