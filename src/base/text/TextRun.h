#pragma once
// Itemization: styled text cut into runs of one resolved font, script, size and bidirectional
// embedding level, with break runs for the line breaks between them. Each line is a paragraph of
// the bidirectional algorithm. Invisible format characters are dropped but keep counting in the
// text index; the zero-width joiner and non-joiner stay, for the shaper to act on.

#include <cstdint>
#include <functional>
#include <vector>

#include "src/base/text/StyledChar.h"
#include "src/base/text/TextDirection.h"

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
    // Bidirectional embedding level: even reads left to right, odd right to left.
    uint8_t level = 0;
    bool startsLine = false;
    bool isBreak = false;
};

// (font of the character, code point) -> a font that has the code point, or null.
using LayoutFontFallback = std::function<ICharFont*(ICharFont*, uint32_t)>;

// The fallback of the process-wide font list.
LayoutFontFallback FontListFallback();

// True for the format characters that are never shaped (soft hyphen, variation selectors,
// byte-order mark, bidi controls, tags, zero-width space). The zero-width joiner and non-joiner
// are not among them: they decide how their neighbours join.
bool IsInvisibleChar(uint32_t code);

// `direction` is the layout's direction code (TextDirection.h): left to right and right to left
// fix every paragraph's base direction, automatic and sideways take it from the first strong
// character, and the upright vertical codes run no bidirectional step (every level 0).
std::vector<TextRun> ItemizeText(const StyledText& text, const LayoutFontFallback& fallback,
                                 int direction = DirectionAuto);

}  // namespace brevanti
