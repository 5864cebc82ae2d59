#pragma once
// One colour lookup table of the LUT effect: its identity, its file, the table in host memory
// (N^3 RGB float entries, red fastest, then green, then blue), the input domain its grid spans (a
// ".cube" file's DOMAIN_MIN and DOMAIN_MAX; 0..1 for every other kind) and the GL texture it went to.

#include <array>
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
    std::array<float, 3> domainMin{0.0f, 0.0f, 0.0f};
    std::array<float, 3> domainMax{1.0f, 1.0f, 1.0f};
    // Why the last load refused the file (empty after a good one): the refusal is logged once.
    std::string refusal;
};
