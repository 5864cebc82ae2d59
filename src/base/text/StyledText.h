#pragma once
// The stored form of rich text: tag blocks opened by "@{" and closed by "}", each followed by the
// text it styles, e.g. "@{\fnArial\fs300\fc#FF000000}Text Here". Parsing and writing it, and the
// colour and UTF-8/UTF-32 conversions the text code shares. Nothing here keeps state.

#include <cstddef>
#include <cstdint>
#include <string>

#include "src/base/text/StyledChar.h"

namespace brevanti {

constexpr int32_t DefaultCharSize() {
    return 200;
}

// The characters of styled text; an empty text for anything that is not styled text. Invalid
// UTF-8 in a text run throws std::range_error("bad conversion").
StyledText ParseStyledText(const char* text, size_t length);
StyledText ParseStyledText(const std::string& text);
// The styled-text string: one full block for the first character, then a difference block
// wherever the style changes; "" for an empty text. A "@" directly followed by "{" in the text
// is written as "@", "@{}", "{" so that it reads back as those two characters, not as a block. A code point
// that cannot be encoded throws std::range_error("bad conversion").
std::string FormatStyledText(const StyledText& text);
// The full tag block of one character's style.
std::string FormatStyleTags(const StyledChar& styled);
// A tag block holding only the properties of `current` that differ from `previous`.
std::string FormatStyleDiff(const StyleState& previous, const StyledChar& current);

// "#AARRGGBB" in upper case, alpha first.
std::string ColorToHexString(uint32_t color);
// Reads "#AARRGGBB"; a byte that does not scan counts as 0xFF, a null text gives 0xFFFFFFFF.
uint32_t ColorFromHexString(const char* text);

// True for line feed and carriage return.
constexpr bool IsLineBreak(uint32_t code) {
    return code == 10 || code == 13;
}

// Editing, as the text panel calls it. Characters made by MakeStyledChars and by appending are
// never bold, italic or underlined; inserted characters copy every style field of their
// neighbour (StyledTextInsertStyle). Out-of-range indexes are clamped, never an error.
StyledText MakeStyledChars(const std::u32string& codes, ICharFont* font, int32_t size, uint32_t color,
                           bool outline, int32_t lineSize);
void StyledTextAppend(StyledText& text, const std::u32string& codes);
void StyledTextInsert(StyledText& text, const std::u32string& codes, int index);
void StyledTextReplace(StyledText& text, const std::u32string& codes, int index, int count);
void StyledTextErase(StyledText& text, int index, int count);
// The character whose style new characters at `index` take: the one before the index, the
// first for index 0 or below, the last past the end; a default-styled one on an empty text.
StyledChar StyledTextInsertStyle(const StyledText& text, int index);

// Per-index getters: index 0 or below reads the first character, at or past the end the last.
bool StyledTextBoldAt(const StyledText& text, int index);
bool StyledTextItalicAt(const StyledText& text, int index);
bool StyledTextUnderlineAt(const StyledText& text, int index);
bool StyledTextOutlineAt(const StyledText& text, int index);
uint32_t StyledTextColorAt(const StyledText& text, int index);
ICharFont* StyledTextFontAt(const StyledText& text, int index);
int32_t StyledTextLineSizeAt(const StyledText& text, int index);

// Setters change every character.
void StyledTextSetBold(StyledText& text, bool on);
void StyledTextSetItalic(StyledText& text, bool on);
void StyledTextSetUnderline(StyledText& text, bool on);
void StyledTextSetOutline(StyledText& text, bool on);
void StyledTextSetColor(StyledText& text, uint32_t color);
void StyledTextSetFont(StyledText& text, ICharFont* font);
void StyledTextSetLineSize(StyledText& text, int32_t lineSize);

// The code points alone as UTF-8.
std::string StyledTextToUtf8(const StyledText& text);

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF); anything else throws
// std::range_error("bad conversion").
std::u32string Utf8ToUtf32(const char* text, size_t length);
std::u32string Utf8ToUtf32(const std::string& text);
std::string Utf32ToUtf8(const std::u32string& text);

}  // namespace brevanti
