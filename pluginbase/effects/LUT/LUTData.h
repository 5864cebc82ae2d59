#pragma once
// One colour lookup table of the LUT effect: its identity, its file, the table in host memory
// (N^3 RGB float entries, red fastest, then green, then blue) and the GL texture it went to.

#include <cstdint>
#include <memory>
#include <string>

struct LUTData {
    LUTData(std::string uuid, std::string path) : uuid(std::move(uuid)), path(std::move(path)) {}

    std::string uuid;
    std::string path;
    std::unique_ptr<float[]> data;
    uint32_t texture = 0;
    int size = 0;
    bool is2D = false;
    bool isOCIO = false;
};
