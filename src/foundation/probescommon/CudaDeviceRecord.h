#pragma once
// One CUDA device as the CUDA probe reports it.

#include <cstdint>
#include <string>

struct CudaDeviceRecord {
    std::string name;
    int major = 0;
    int minor = 0;
    uint64_t freeMem = 0;
    uint64_t totalMem = 0;
};
