#pragma once
// One entry of the selective HSL adjustment: a hue/saturation/lightness window with soft edges
// and the shifts applied to the pixels inside it. Hue in degrees, the rest in percent. A plain
// record; `daultType` is a tag carried along that takes no part in equality.

#include <cstdint>

struct HSLColor {
    // The selection parameters and offsets are equal; `daultType` is ignored.
    bool operator==(const HSLColor& other) const;
    bool operator!=(const HSLColor& other) const { return !(*this == other); }
    // All four offsets are zero: the entry changes nothing and the renderer leaves it out.
    bool IsIdentity() const { return hueOffset == 0 && satOffset == 0 && lumOffset == 0 && alphaOffset == 0; }

    int32_t daultType = 0;
    int32_t hue = 0;
    int32_t hueRange = 0;
    int32_t hueLeftGradientRange = 0;
    int32_t hueRightGradientRange = 0;
    int32_t sat = 50;
    int32_t satRange = 100;
    int32_t satLeftGradientRange = 0;
    int32_t satRightGradientRange = 0;
    int32_t lum = 50;
    int32_t lumRange = 100;
    int32_t lumLeftGradientRange = 0;
    int32_t lumRightGradientRange = 0;
    int32_t hueOffset = 0;
    int32_t satOffset = 0;
    int32_t lumOffset = 0;
    int32_t alphaOffset = 0;
};
