#pragma once
// What an HDR target holds for an 8-bit SDR drawing: the sRGB-encoded level turned to linear light
// (gamma 2.2) and raised by the SDR reference-white gain, 203 cd/m2 over scRGB's 80.

#include <cmath>
#include <cstdint>

inline float SdrLevelInHdr(uint8_t level) {
    return std::pow(level / 255.0f, 2.2f) * (203.0f / 80.0f);
}
