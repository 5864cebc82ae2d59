#pragma once
// What the benchmarks that time whole model runs share: a file's bytes, this process's memory
// figures from /proc, the machine's memory as a model plan sees it and the cores it may use.

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "src/inference/imageai/DeviceMemoryInfo.h"

namespace bench {

inline std::string ReadBytes(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return {};
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

// A figure of /proc/self/status in megabytes ("VmHWM", "VmRSS").
inline double StatusMB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stod(line.substr(length + 1)) / 1024.0;
    }
    return 0.0;
}

// Starts a new peak: the kernel resets the high-water mark to the current resident size.
inline void ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// The host's memory from /proc/meminfo as the tile plan sees it; `freeMB` > 0 plans as if that much
// were free, so that runs on a machine whose free memory moves with other work keep one plan.
inline DeviceMemoryInfo HostMemory(int64_t freeMB = 0) {
    DeviceMemoryInfo memory;
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    int64_t kb = 0;
    std::string unit;
    int64_t available = 0;
    while (meminfo >> name >> kb >> unit) {
        if (name == "MemTotal:") memory.hostTotal = kb * 1024;
        if (name == "MemAvailable:") available = kb * 1024;
    }
    if (freeMB > 0) available = std::min(memory.hostTotal, freeMB * 1024 * 1024);
    memory.hostUsed = memory.hostTotal - available;
    return memory;
}

// The cores this process may run on (its affinity mask), at least one.
inline int UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace bench
