/*
 * Cuts styled text into runs that can each be shaped in one call. Bidirectional levels are
 * resolved first, over the full text; then invisible characters are dropped, and three steps over
 * one shared array settle scripts, fonts and the binding of joiners. ItemizeText finally walks
 * that array and opens a new run wherever font, script, level or size changes or a line ends.
 * Colour and other styling do not split a run; they travel with each character.
 */
#include "src/base/text/TextRun.h"

#include <hb.h>

#include <algorithm>
#include <cstddef>

#include "src/base/text/BidiLevels.h"
#include "src/base/text/FontList.h"
#include "src/base/text/ICharFont.h"
#include "src/base/text/StyledText.h"

namespace brevanti {

namespace {

// Working copy of one character. textIndex keeps its place in the full text, which differs from
// its place in the array once invisible characters are gone.
struct ItemChar {
    StyledChar styled;
    int textIndex = 0;
    hb_script_t script = HB_SCRIPT_UNKNOWN;
    ICharFont* resolvedFont = nullptr;
    uint8_t level = 0;
};

bool IsJoiner(uint32_t code) {
    return code == 0x200C || code == 0x200D;
}

bool IsNeutral(hb_script_t script) {
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED;
}

// Gives neutral characters the script of the text before them, so spaces and punctuation do not
// break a run. Neutrals at the start take the script that follows, in the second pass: around a
// bracketed Latin word the closing bracket becomes Latin on the way forward, the opening one on
// the way back. Line breaks do not reset the script.
void ResolveScripts(std::vector<ItemChar>& chars) {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    for (ItemChar& c : chars) c.script = hb_unicode_script(unicode, c.styled.code);
    hb_script_t running = HB_SCRIPT_UNKNOWN;
    bool backward = false;
    for (ItemChar& c : chars) {
        if (IsNeutral(c.script)) {
            if (running != HB_SCRIPT_UNKNOWN) {
                c.script = running;
            } else {
                backward = true;
            }
        } else {
            running = c.script;
        }
    }
    if (!backward) return;
    running = HB_SCRIPT_UNKNOWN;
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
        if (IsNeutral(it->script) && running != HB_SCRIPT_UNKNOWN) it->script = running;
        running = it->script;
    }
}

// Tries the character's own font, then the last fallback found, then a fresh search. Reusing the
// last fallback keeps neighbouring missing characters in one font and so in one run. A null result
// is left for ItemizeText, which puts the default font in.
void ResolveFonts(std::vector<ItemChar>& chars, const LayoutFontFallback& fallback) {
    ICharFont* lastFallback = nullptr;
    for (ItemChar& c : chars) {
        const uint32_t code = c.styled.code;
        ICharFont* font = c.styled.font;
        // Bound to their neighbours afterwards: a font lacking the joiner must not split the run.
        if (IsJoiner(code)) continue;
        if (font && font->HasChar(code)) {
            c.resolvedFont = font;
            continue;
        }
        if (IsLineBreak(code) || !fallback) {
            c.resolvedFont = nullptr;
            continue;
        }
        if (!lastFallback) {
            lastFallback = fallback(font, code);
            if (!lastFallback) {
                c.resolvedFont = nullptr;
                continue;
            }
        }
        if (lastFallback->HasChar(code)) {
            c.resolvedFont = lastFallback;
            continue;
        }
        c.resolvedFont = fallback(font, code);
        if (c.resolvedFont) lastFallback = c.resolvedFont;
    }
}

// A joiner acts between the characters around it, so it shares their run: it takes the font, script
// and level of the character before it in its line, or of the one after it at a line's start.
void BindJoiners(std::vector<ItemChar>& chars) {
    std::vector<bool> bound(chars.size(), false);
    // A joiner can pass on only what it was given itself, so a chain of joiners ends up with the
    // values of one real character.
    const auto canLend = [&chars, &bound](size_t from) {
        return !IsLineBreak(chars[from].styled.code) && (!IsJoiner(chars[from].styled.code) || bound[from]);
    };
    const auto bind = [&chars, &bound](size_t i, size_t from) {
        chars[i].resolvedFont = chars[from].resolvedFont;
        chars[i].script = chars[from].script;
        chars[i].level = chars[from].level;
        bound[i] = true;
    };
    std::vector<size_t> leading;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (!IsJoiner(chars[i].styled.code)) continue;
        if (i > 0 && canLend(i - 1)) {
            bind(i, i - 1);
        } else {
            leading.push_back(i);
        }
    }
    // Goes backwards, so that of two joiners before a letter the second binds to the letter and
    // the first then to the second.
    for (auto it = leading.rbegin(); it != leading.rend(); ++it) {
        const size_t i = *it;
        if (i + 1 < chars.size() && canLend(i + 1)) {
            bind(i, i + 1);
        } else {
            // Joiners alone on their line: nothing to join, their own font shapes them away.
            chars[i].resolvedFont = chars[i].styled.font;
        }
    }
}

ParagraphDirection ParagraphDirectionOf(int direction) {
    if (direction == DirectionL2R) return ParagraphDirection::LeftToRight;
    if (direction == DirectionR2L) return ParagraphDirection::RightToLeft;
    return ParagraphDirection::Auto;
}

// The embedding level of every character of the text, one paragraph per line. Explicit controls
// take part here even though they are dropped before shaping.
std::vector<uint8_t> TextLevels(const StyledText& text, int direction) {
    std::vector<uint8_t> levels(text.size(), 0);
    if (direction == DirectionT2B || direction == DirectionB2T) return levels;
    const ParagraphDirection base = ParagraphDirectionOf(direction);
    std::vector<uint32_t> paragraph;
    size_t start = 0;
    // Runs one step past the end to flush the last paragraph. For two letters, a break and two
    // letters, levels are written from index 0 and then from 3; the break keeps level 0.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsLineBreak(text[i].code)) {
            paragraph.push_back(text[i].code);
            continue;
        }
        const std::vector<uint8_t> resolved = ResolveBidiLevels(paragraph, base);
        std::copy(resolved.begin(), resolved.end(), levels.begin() + static_cast<std::ptrdiff_t>(start));
        paragraph.clear();
        start = i + 1;
    }
    return levels;
}

// Stands for an empty line: it has no characters, and its font stays null.
TextRun BreakRun() {
    TextRun run;
    run.startsLine = true;
    run.isBreak = true;
    return run;
}

}  // namespace

LayoutFontFallback FontListFallback() {
    return [](ICharFont* font, uint32_t code) { return FontList::Instance().FindFallback(font, code); };
}

bool IsInvisibleChar(uint32_t c) {
    // The ranges step over 0x200C and 0x200D, which have to reach the shaper.
    return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x17B4 && c <= 0x17B5) ||
           (c >= 0x180B && c <= 0x180E) || c == 0x200B || (c >= 0x200E && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F) ||
           c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1D173 && c <= 0x1D17A) ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}

std::vector<TextRun> ItemizeText(const StyledText& text, const LayoutFontFallback& fallback, int direction) {
    const std::vector<uint8_t> levels = TextLevels(text, direction);
    std::vector<ItemChar> chars;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsInvisibleChar(text[i].code)) continue;
        ItemChar c;
        c.styled = text[i];
        c.textIndex = static_cast<int>(i);
        c.level = levels[i];
        chars.push_back(c);
    }
    std::vector<TextRun> runs;
    if (chars.empty()) return runs;
    ResolveScripts(chars);
    ResolveFonts(chars, fallback);
    // Has to come last, as it copies the scripts and fonts settled by the two calls above.
    BindJoiners(chars);

    size_t i = 0;
    // Each break before the first character is an empty line of its own. After text the first
    // break only ends the line, so k breaks give k - 1 break runs: two breaks, A, two breaks, B
    // yields two break runs, A, one break run, B.
    while (i < chars.size() && IsLineBreak(chars[i].styled.code)) {
        runs.push_back(BreakRun());
        ++i;
    }
    TextRun current;
    bool open = false;
    bool nextStartsLine = i > 0;
    while (i < chars.size()) {
        const ItemChar& c = chars[i];
        if (IsLineBreak(c.styled.code)) {
            size_t k = 0;
            while (i < chars.size() && IsLineBreak(chars[i].styled.code)) {
                ++k;
                ++i;
            }
            if (open && !current.chars.empty()) runs.push_back(std::move(current));
            current = TextRun();
            open = false;
            for (size_t b = 1; b < k; ++b) runs.push_back(BreakRun());
            nextStartsLine = true;
            continue;
        }
        // An open run holds at least one character, so front() is valid here.
        const bool sameRun = open && c.resolvedFont == current.font && c.script == current.script &&
                             c.level == current.level && c.styled.size == current.chars.front().styled.size;
        if (!sameRun) {
            if (open && !current.chars.empty()) runs.push_back(std::move(current));
            current = TextRun();
            current.font = c.resolvedFont;
            current.script = c.script;
            current.level = c.level;
            current.startsLine = nextStartsLine;
            nextStartsLine = false;
            open = true;
        }
        current.chars.push_back({c.styled, c.textIndex});
        ++i;
    }
    if (open && !current.chars.empty()) runs.push_back(std::move(current));
    ICharFont* defaultFont = FontList::Instance().DefaultFont();
    for (TextRun& run : runs) {
        // Done after the cut, so characters without a font keep their own run even beside text
        // already in the default font.
        if (!run.font && !run.isBreak) run.font = defaultFont;
    }
    return runs;
}

}  // namespace brevanti
