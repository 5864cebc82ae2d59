#pragma once
// Facts of this machine read from the files Linux offers: the processor from /proc/cpuinfo, the
// operating system from /etc/os-release and the physical memory from sysinfo. The file readers
// take their path, so tests feed them made-up files.

#include <cstdint>
#include <string>

class SystemFacts {
public:
    // The first "model name" value, trimmed; "CPU" when there is none.
    static std::string processorName(const std::string& cpuinfo = "/proc/cpuinfo");
    // The first "cpu MHz" value, rounded; 0 when there is none.
    static uint64_t processorMhz(const std::string& cpuinfo = "/proc/cpuinfo");
    // PRETTY_NAME and VERSION_ID (quotes removed); false when the file cannot be read.
    static bool osRelease(std::string* name, std::string* version,
                          const std::string& path = "/etc/os-release");
    // Total and available physical memory in bytes; false when sysinfo fails.
    static bool physicalMemory(uint64_t* total, uint64_t* available);
    static uint64_t logicalProcessors();
};
