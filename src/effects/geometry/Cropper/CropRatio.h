#pragma once
// The aspect ratios the crop can keep (width over height in source pixels). Held as a signed 32-bit
// integer; any value outside the list means free.

#include <cstdint>

enum CropRatio : int32_t {
    Free = 0,
    Source = 1,
    Ratio16x9 = 2,
    Ratio4x3 = 3,
    Ratio1x1 = 4,
    Ratio3x4 = 5,
    Ratio9x16 = 6,
    Ratio185x100 = 7,
    Ratio235x100 = 8,
    Ratio3x5 = 9,
};
