#pragma once
// Whether this process has a library mapped, as the kernel lists it in /proc/self/maps: a reader
// independent of the loading code under test. `fileName` is the start of the library's file name
// ("libheif.so"); it matches a mapped path that has it after a "/".

#include <fstream>
#include <string>

namespace testsupport {

inline bool LibraryMapped(const std::string& fileName) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/" + fileName) != std::string::npos) return true;
    }
    return false;
}

}  // namespace testsupport
