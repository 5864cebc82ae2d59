#pragma once
// Itemization: styled text cut into runs of one resolved font, script and size, with break runs
// for the line breaks between them. Invisible format characters are dropped but keep counting
// in the text index.

#include <cstdint>
#include <functional>
#include <vector>

#include "text/StyledChar.h"

namespace brevanti {

class ICharFont;

struct RunChar {
    StyledChar styled;
    int textIndex = 0;
};

class TextRun {
public:
    std::vector<RunChar> chars;
    uint32_t script = 0;  // ISO 15924 tag as harfbuzz gives it
    ICharFont* font = nullptr;
    bool startsLine = false;
    bool isBreak = false;
};

// (font of the character, code point) -> a font that has the code point, or null.
using LayoutFontFallback = std::function<ICharFont*(ICharFont*, uint32_t)>;

// The fallback of the process-wide font list.
LayoutFontFallback FontListFallback();

// True for the format characters that are never shaped (joiners, soft hyphen, variation
// selectors, byte-order mark, bidi controls, tags).
bool IsInvisibleChar(uint32_t code);

std::vector<TextRun> ItemizeText(const StyledText& text, const LayoutFontFallback& fallback);

}  // namespace brevanti
