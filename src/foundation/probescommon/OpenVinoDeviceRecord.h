#pragma once
// One inference device as the OpenVINO probe reports it.

#include <cstdint>
#include <string>

struct OpenVinoDeviceRecord {
    std::string id;
    std::string luid;
    std::string name;
    std::string type;
    std::string precision;
    uint64_t gpuMem = 0;
    uint64_t execUnits = 0;
    std::string ver;
};
