#pragma once

#include <cstdint>

// The display geometry of a decoded frame handed to the input colour transform: its size in pixels,
// its rotation in degrees and whether it is mirrored vertically.
struct FrameGeometry {
    int32_t width = 0;
    int32_t height = 0;
    int32_t rotation = 0;
    bool flip = false;
};
