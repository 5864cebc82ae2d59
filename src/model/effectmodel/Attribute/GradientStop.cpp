/*
 * Reads and writes the bracketed text form of a gradient and builds the default black-to-white
 * one. Parsing cuts the text at commas and scans each piece from a fixed buffer of its own;
 * formatting appends one piece per stop.
 */
#include "src/model/effectmodel/Attribute/GradientStop.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "src/base/text/StyledText.h"

namespace {

// The work buffer of one stop, terminator included.
constexpr size_t kStopBuffer = 128;

}  // namespace

Gradient ParseGradientText(const char* text, size_t length) {
    Gradient gradient;
    if (text == nullptr || length < 2 || text[0] != '[' || text[length - 1] != ']') return gradient;

    size_t pos = 1;
    while (pos < length) {
        const void* comma = std::memchr(text + pos, ',', length - pos);
        // Without a comma the stop runs up to the "]".
        const size_t stopEnd =
            comma ? static_cast<size_t>(static_cast<const char*>(comma) - text) : length - 1;
        if (stopEnd <= pos) break;  // an empty stop ends the list

        std::array<char, kStopBuffer> buffer{};
        // One byte stays zero, so the scan below finds a terminator even for a shortened stop.
        const size_t stopLength = std::min(stopEnd - pos, kStopBuffer - 1);
        std::memcpy(buffer.data(), text + pos, stopLength);

        unsigned int alpha = 0xFF, red = 0, green = 0, blue = 0;
        float position = 0.0f;
        std::sscanf(buffer.data(), "#%02X%02X%02X%02X-%f", &alpha, &red, &green, &blue, &position);
        gradient.push_back(
            {((alpha & 0xFFu) << 24) | ((red & 0xFFu) << 16) | ((green & 0xFFu) << 8) | (blue & 0xFFu),
             position});
        // For "[#FF000000-0,#FFFFFFFF-1]" the first comma is at 12, so the next stop starts at 13.
        // The last stop ends at 24, the bracket, and pos becomes 25, the length, which ends the
        // loop.
        pos = stopEnd + 1;
    }
    return gradient;
}

Gradient ParseGradient(const std::string& text) {
    if (text.empty()) return Gradient();
    return ParseGradientText(text.data(), text.size());
}

std::string FormatGradient(const Gradient& gradient) {
    if (gradient.empty()) return std::string();
    std::string text = "[";
    for (const GradientStop& stop : gradient) {
        std::array<char, kStopBuffer> buffer{};
        // Six significant digits are written, so a position of 1/3 becomes 0.333333.
        std::snprintf(buffer.data(), buffer.size(), "%s-%g,", brevanti::ColorToHexString(stop.color).c_str(),
                      static_cast<double>(stop.position));
        text += buffer.data();
    }
    text.back() = ']';  // in place of the last stop's comma
    return text;
}

void ResetGradient(Gradient& gradient) {
    gradient.clear();
    gradient.push_back({0xFF000000u, 0.0f});
    gradient.push_back({0xFFFFFFFFu, 1.0f});
}
