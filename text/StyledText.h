#pragma once
// The stored form of rich text: tag blocks opened by "@{" and closed by "}", each followed by the
// text it styles, e.g. "@{\fnArial\fs300\fc#FF000000}Text Here". Parsing and writing it, and the
// colour and UTF-8/UTF-32 conversions the text code shares. Nothing here keeps state.

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/StyledChar.h"

namespace brevanti {

constexpr int32_t DefaultCharSize() {
    return 200;
}

// The characters of styled text; an empty text for anything that is not styled text. Invalid
// UTF-8 in a text run throws std::range_error("bad conversion").
StyledText ParseStyledText(const char* text, size_t length);
StyledText ParseStyledText(const std::string& text);
// The styled-text string: one full block for the first character, then a difference block
// wherever the style changes; "" for an empty text. A code point that cannot be encoded throws
// std::range_error("bad conversion").
std::string FormatStyledText(const StyledText& text);
// The full tag block of one character's style.
std::string FormatStyleTags(const StyledChar& styled);
// A tag block holding only the properties of `current` that differ from `previous`.
std::string FormatStyleDiff(const StyleState& previous, const StyledChar& current);

// "#AARRGGBB" in upper case, alpha first.
std::string ColorToHexString(uint32_t color);
// Reads "#AARRGGBB"; a byte that does not scan counts as 0xFF, a null text gives 0xFFFFFFFF.
uint32_t ColorFromHexString(const char* text);

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF); anything else throws
// std::range_error("bad conversion").
std::u32string Utf8ToUtf32(const char* text, size_t length);
std::u32string Utf8ToUtf32(const std::string& text);
std::string Utf32ToUtf8(const std::u32string& text);

}  // namespace brevanti
