/*
 * Small parsers turn Linux's text files and system calls into plain values. The processor readers
 * share one "key : value" lookup, and the operating system reader splits "key=value" lines itself.
 * Failures come back as a fallback value or false, not as an exception from number parsing.
 */
#include "src/app/hardware/SystemFacts.h"

#include <sys/sysinfo.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

namespace {

// Text made only of blanks gives an empty string.
std::string Trim(std::string text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The value of the first "key : value" line of /proc/cpuinfo whose key is `key`.
bool CpuInfoValue(const std::string& path, const std::string& key, std::string* value) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        // The key is trimmed because the file pads it with tabs before the colon. The comparison
        // is for the whole key, so "model" does not match "model name".
        if (Trim(line.substr(0, colon)) != key) continue;
        *value = Trim(line.substr(colon + 1));
        return true;
    }
    return false;
}

std::string Unquoted(std::string text) {
    text = Trim(text);
    // The length test keeps a lone quote character from counting as both the opening and the
    // closing one.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

std::string SystemFacts::processorName(const std::string& cpuinfo) {
    std::string name;
    if (!CpuInfoValue(cpuinfo, "model name", &name) || name.empty()) return "CPU";
    return name;
}

uint64_t SystemFacts::processorMhz(const std::string& cpuinfo) {
    std::string text;
    if (!CpuInfoValue(cpuinfo, "cpu MHz", &text)) return 0;
    // std::stod throws on text without a number and on overflow; both give 0. A value of 3599.998
    // rounds to 3600.
    try {
        const double mhz = std::stod(text);
        return mhz > 0 ? static_cast<uint64_t>(std::llround(mhz)) : 0;
    } catch (...) {
        return 0;
    }
}

// A key the file lacks leaves the caller's string untouched, and a repeated key takes its last
// value. Either pointer may be null.
bool SystemFacts::osRelease(std::string* name, std::string* version, const std::string& path) {
    std::ifstream file(path);
    if (!file) return false;
    std::string line;
    while (std::getline(file, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, equals));
        if (key == "PRETTY_NAME" && name)
            *name = Unquoted(line.substr(equals + 1));
        else if (key == "VERSION_ID" && version)
            *version = Unquoted(line.substr(equals + 1));
    }
    return true;
}

bool SystemFacts::physicalMemory(uint64_t* total, uint64_t* available) {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return false;
    // Counts are in units of mem_unit bytes. Widening before the multiplication avoids overflow
    // where the fields are 32 bits wide.
    if (total) *total = static_cast<uint64_t>(info.totalram) * info.mem_unit;
    if (available) {
        // MemAvailable counts the reclaimable caches too; sysinfo's free memory does not.
        *available = static_cast<uint64_t>(info.freeram + info.bufferram) * info.mem_unit;
        std::ifstream meminfo("/proc/meminfo");
        std::string key;
        uint64_t kib = 0;
        std::string unit;
        // Reads "MemAvailable: 123 kB" as three tokens. If the entry is not reached, the sysinfo
        // figure set above stands.
        while (meminfo >> key >> kib >> unit) {
            if (key != "MemAvailable:") continue;
            *available = kib * 1024;
            break;
        }
    }
    return true;
}

uint64_t SystemFacts::logicalProcessors() {
    // sysconf reports failure as -1, which becomes 0.
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<uint64_t>(count) : 0;
}
