#pragma once
// Reusable inference buffers that the inference host lends to one user at a time, so tiles and
// images reuse their memory instead of allocating per run. The host never touches the contents.

#include <cstdint>
#include <vector>

#include "common/ImageAI/UninitialisedAllocator.h"

// Model input and output planes: written whole by each run before they are read, so never zeroed.
using FloatPlanes = std::vector<float, UninitialisedAllocator<float>>;

struct VideoAICache {
    std::vector<uint8_t> inputPixels;
    std::vector<uint8_t> outputPixels;
    FloatPlanes inputPlanes;
    FloatPlanes outputPlanes;
};
