#pragma once
// What an HDR target holds for an 8-bit SDR drawing: the sRGB-encoded level turned to linear light
// (gamma 2.2) and raised by the SDR reference-white gain, 203 cd/m2 over scRGB's 80.

#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "tests/effects/EffectGLHarness.h"

inline float SdrLevelInHdr(uint8_t level) {
    return std::pow(level / 255.0f, 2.2f) * (203.0f / 80.0f);
}

// Compares a half-float read-back (four floats a pixel, rows as the picture's) with the 8-bit
// drawing of the same thing: opaque pixels in linear light, clear ones clear. Counts both kinds.
inline ::testing::AssertionResult HdrMatchesSdr(const RgbaPicture& sdr, const std::vector<float>& hdr, int* opaque,
                                                int* clear) {
    *opaque = *clear = 0;
    if (hdr.size() != static_cast<size_t>(sdr.width) * sdr.height * 4)
        return ::testing::AssertionFailure() << "read back " << hdr.size() << " values";
    for (int y = 0; y < sdr.height; ++y)
        for (int x = 0; x < sdr.width; ++x) {
            const uint8_t* want = sdr.At(x, y);
            const float* got = &hdr[(static_cast<size_t>(y) * sdr.width + x) * 4];
            std::ostringstream where;
            where << "at " << x << "," << y;
            if (want[3] == 255) {
                ++*opaque;
                for (int c = 0; c < 3; ++c)
                    if (std::fabs(got[c] - SdrLevelInHdr(want[c])) > 0.02f)
                        return ::testing::AssertionFailure() << where.str() << " channel " << c << ": " << got[c]
                                                             << " for level " << int(want[c]);
                if (std::fabs(got[3] - 1.0f) > 0.002f)
                    return ::testing::AssertionFailure() << where.str() << " alpha " << got[3];
            } else if (want[3] == 0) {
                ++*clear;
                if (std::fabs(got[3]) > 0.002f)
                    return ::testing::AssertionFailure() << where.str() << " alpha " << got[3];
            }
        }
    return ::testing::AssertionSuccess();
}
