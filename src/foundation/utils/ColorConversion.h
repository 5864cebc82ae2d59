#pragma once
// Colour helpers of the colour editor: a fixed palette and conversions between RGB and HSL, HSV and
// BT.709 YCbCr. Hue is in degrees, saturation, lightness and value in percent, RGB and YCbCr in 0-255.
// Inputs are clamped to their ranges; outputs are truncated toward zero (computed in float).

#include <array>
#include <cstdint>

using ColorTriple = std::array<int, 3>;

// Colour number index mod 18 of the palette, as R, G, B in 0-255.
std::array<float, 3> PaletteColor(uint64_t index);

ColorTriple HslToRgb(int h, int s, int l);
ColorTriple HsvToRgb(int h, int s, int v);
ColorTriple RgbToHsl(int r, int g, int b);
ColorTriple RgbToHsv(int r, int g, int b);
ColorTriple RgbToYCbCr709(int r, int g, int b);
ColorTriple YCbCr709ToRgb(int y, int cb, int cr);
