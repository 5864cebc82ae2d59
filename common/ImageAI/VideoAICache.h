#pragma once
// Reusable inference buffers that the inference host lends to one user at a time, so tiles and
// images reuse their memory instead of allocating per run. The host never touches the contents.

#include <cstdint>
#include <vector>

struct VideoAICache {
    std::vector<uint8_t> inputPixels;
    std::vector<uint8_t> outputPixels;
    std::vector<float> inputPlanes;
    std::vector<float> outputPlanes;
};
