#pragma once
// One stop of a colour gradient, and the gradient's text form "[#AARRGGBB-pos,...]" shared by the
// title values and the text presets. A gradient keeps its stops in the order read or built.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GradientStop {
    uint32_t color = 0;  // 0xAARRGGBB
    float position = 0.0f;

    // The same colour and exactly the same position (a NaN position is never equal).
    bool operator==(const GradientStop&) const = default;
};

using Gradient = std::vector<GradientStop>;

// The stops of the text form; empty unless the text starts with "[" and ends with "]". Each stop
// reads "#%02X%02X%02X%02X-%f" (alpha, red, green, blue, position); fields that do not scan stay
// alpha 0xFF, colour 0, position 0, and anything after the position is ignored. An empty stop ends
// the list; a stop longer than 127 bytes is read from its first 127. Never reads past `length`.
Gradient ParseGradientText(const char* text, size_t length);
// "" gives an empty gradient; anything else goes through ParseGradientText.
Gradient ParseGradient(const std::string& text);
// "[#AARRGGBB-%g,...]"; an empty gradient gives "".
std::string FormatGradient(const Gradient& gradient);
// Opaque black at 0, then opaque white at 1.
void ResetGradient(Gradient& gradient);
