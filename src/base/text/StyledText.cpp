/*
 * Converts rich text between a tagged UTF-8 string and a vector of characters that each carry a
 * full style, and edits such vectors. Reading keeps a running style that tag blocks change and
 * that is stamped on the characters after them; writing gives the first character's style in full
 * and then the differences, which depends on that carry-over. The editing functions take character
 * indexes, not bytes, and pick the style of new characters from their neighbours. Invalid Unicode
 * in either direction throws std::range_error.
 */
#include "src/base/text/StyledText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "src/base/text/FontList.h"
#include "src/base/text/ICharFont.h"
#include "src/foundation/utils/StringHelper.h"

namespace brevanti {

namespace {

// Longest tag copied for interpretation; longer tags are cut to this length.
constexpr size_t kMaxTagLength = 255;

[[noreturn]] void BadConversion() {
    throw std::range_error("bad conversion");
}

// Surrogates and values above 0x10FFFF are refused before a byte is written. Example: 0x20AC lies
// below 0x10000 and becomes the three bytes E2 82 AC.
void AppendUtf8(uint32_t code, std::string& out) {
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) BadConversion();
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A text "@{" would read back as a tag block; an empty block between the two keeps them text.
void AppendTextCode(uint32_t code, std::string& out) {
    // The characters "@" and "{" are thus written as "@@{}{", which reads back as "@", a block
    // that changes nothing, and "{". After a style block the last byte is "}", so no guard is
    // needed there.
    if (code == '{' && !out.empty() && out.back() == '@') out += "@{}";
    AppendUtf8(code, out);
}

// A character picked the way every per-index getter picks it; the text is not empty.
const StyledChar& CharAt(const StyledText& text, int index) {
    if (index <= 0) return text.front();
    if (static_cast<size_t>(index) >= text.size()) return text.back();
    return text[static_cast<size_t>(index)];
}

// The letters that may follow a backslash to start a tag. A backslash before another character
// does not end the current tag and stays part of its value.
bool IsTagLetter(char c) {
    return c == 'f' || c == 'l' || c == 'b' || c == 'i' || c == 'u';
}

// Applies the tags between the "@{" at `open` and the "}" at `close` to `state`. False when a tag
// has no end before the last byte of the text.
bool ParseTags(const char* text, size_t length, size_t open, size_t close, StyleState& state) {
    size_t pos = open + 2;
    while (pos < close && pos < length) {
        // A tag is at least three characters ("\b1"), so its end is searched from its fourth.
        size_t end = 0;
        bool found = false;
        // The end is the closing brace or the start of the next tag: in "\fs48\b1}" the first tag
        // stops before "\b". The bound keeps text[i + 1] inside the text, which may not be
        // null-terminated.
        for (size_t i = pos + 3; i + 1 < length; ++i) {
            if (text[i] == '}' || (text[i] == '\\' && IsTagLetter(text[i + 1]))) {
                end = i;
                found = true;
                break;
            }
        }
        if (!found) return false;

        const std::string tag(text + pos, std::min(end - pos, kMaxTagLength));
        const std::string value = tag.size() > 3 ? tag.substr(3) : std::string();
        const std::string prefix3 = tag.substr(0, 3);
        const std::string prefix2 = tag.substr(0, 2);
        // Three-character names are tested before two-character ones, since "\ls8" also begins
        // with "\l" and would otherwise be taken for the outline switch. A tag that matches no
        // name is skipped without an error.
        if (prefix3 == "\\fn") {
            // "\fnArial#Bold" asks for family "Arial" and style "Bold"; without "#" the style is
            // empty.
            const size_t hash = value.find('#');
            const std::string family = hash == std::string::npos ? value : value.substr(0, hash);
            const std::string style = hash == std::string::npos ? std::string() : value.substr(hash + 1);
            state.font = FontList::Instance().FindByFamilyStyle(family, style);
        } else if (prefix3 == "\\fi") {
            state.font = FontList::Instance().FindByKey(value);
        } else if (prefix3 == "\\fs") {
            unsigned int size = 0;
            // When no number can be read, size stays 0 and is clamped to 20; 5000 becomes 2000.
            // Sizes outside 20 to 2000 therefore do not survive being written and read again.
            std::sscanf(tag.c_str(), "\\fs%u", &size);
            state.size = static_cast<int32_t>(std::clamp(size, 20u, 2000u));
        } else if (prefix3 == "\\fc") {
            state.color = ColorFromHexString(value.c_str());
        } else if (prefix3 == "\\ls") {
            unsigned int lineSize = 0;
            std::sscanf(tag.c_str(), "\\ls%u", &lineSize);
            state.lineSize = static_cast<int32_t>(lineSize);
        } else if (prefix2 == "\\l") {
            // The switches are on for "1" and off for any other character.
            state.outline = tag.size() > 2 && tag[2] == '1';
        } else if (prefix2 == "\\b") {
            state.bold = tag.size() > 2 && tag[2] == '1';
        } else if (prefix2 == "\\i") {
            state.italic = tag.size() > 2 && tag[2] == '1';
        } else if (prefix2 == "\\u") {
            state.underline = tag.size() > 2 && tag[2] == '1';
        }
        pos = end;
    }
    return true;
}

size_t FindByte(const char* text, size_t length, size_t from, char byte) {
    for (size_t i = from; i < length; ++i) {
        if (text[i] == byte) return i;
    }
    return std::string::npos;
}

// Returns the text length, not npos, when no block follows, so the caller can use the result
// directly as the end of the run.
size_t FindBlockOpen(const char* text, size_t length, size_t from) {
    for (size_t i = from; i + 1 < length; ++i) {
        if (text[i] == '@' && text[i + 1] == '{') return i;
    }
    return length;
}

std::string FontTag(const ICharFont* font) {
    // Key() caches the key in the face, the one lazily written field of a shared font.
    return font ? "\\fi" + const_cast<ICharFont*>(font)->Key() : std::string("\\fnArial");
}

}  // namespace

// The text must begin with a tag block, and that block must parse, or the result is empty;
// untagged text is not accepted as plain characters. Bad UTF-8 in a run throws, so characters
// already read are lost with it.
StyledText ParseStyledText(const char* text, size_t length) {
    StyledText result;
    StyleState state;
    ICharFont* defaultFont = FontList::Instance().DefaultFont();

    if (text == nullptr || length <= 2 || text[0] != '@' || text[1] != '{') return result;
    const size_t firstClose = FindByte(text, length, 2, '}');
    if (firstClose == std::string::npos) return result;
    if (!ParseTags(text, length, 0, firstClose, state)) return result;

    size_t pos = firstClose + 1;
    while (pos < length) {
        if (pos + 1 < length && text[pos] == '@' && text[pos + 1] == '{') {
            const size_t close = FindByte(text, length, pos + 2, '}');
            // A block that is never closed ends the reading; the characters before it are kept.
            if (close == std::string::npos) break;
            // The block changes the running style in place: what it does not mention stays as the
            // previous blocks left it. The result is not checked, so tags applied before an
            // unfinished one remain in force.
            ParseTags(text, length, pos, close, state);
            pos = close + 1;
            continue;
        }
        // This position does not start a block, so the run holds at least one byte and the loop
        // advances. "@" and "{" are ASCII, so the cut cannot fall inside a multi-byte character.
        const size_t runEnd = FindBlockOpen(text, length, pos);
        const std::u32string codes = Utf8ToUtf32(text + pos, runEnd - pos);
        for (char32_t code : codes) {
            StyledChar styled;
            styled.code = static_cast<uint32_t>(code);
            // The running font is null until a tag sets one, or after a lookup that gave null; the
            // default font then stands in.
            styled.font = state.font ? state.font : defaultFont;
            styled.size = state.size;
            styled.color = state.color;
            // Compared unsigned on purpose: a negative thickness counts as very large.
            styled.lineSize = static_cast<uint32_t>(state.lineSize) > 1000u ? 1000 : state.lineSize;
            styled.outline = state.outline;
            styled.bold = state.bold;
            styled.italic = state.italic;
            styled.underline = state.underline;
            result.push_back(styled);
        }
        pos = runEnd;
    }
    return result;
}

StyledText ParseStyledText(const std::string& text) {
    return ParseStyledText(text.data(), text.size());
}

// Leaves out switches that are off and a thickness of 5, because the reader starts from these same
// defaults; changing a default in StyleState means changing it here. A bold white character of
// size 200 with no font gives "@{\fnArial\fs200\fc#FFFFFFFF\b1}".
std::string FormatStyleTags(const StyledChar& styled) {
    std::string out = "@{" + FontTag(styled.font);
    out += FormatString("\\fs%u", static_cast<unsigned int>(styled.size));
    out += "\\fc" + ColorToHexString(styled.color);
    if (styled.outline) out += "\\l1";
    if (styled.lineSize != 5) out += FormatString("\\ls%u", static_cast<unsigned int>(styled.lineSize));
    if (styled.bold) out += "\\b1";
    if (styled.italic) out += "\\i1";
    if (styled.underline) out += "\\u1";
    return out + "}";
}

// Switches must be written when they go off as well, since the reader carries them over. Going
// from bold at size 200 to plain at size 48 gives "@{\fs48\b0}"; equal styles give "@{}".
std::string FormatStyleDiff(const StyleState& previous, const StyledChar& current) {
    std::string out = "@{";
    if (current.font != previous.font) out += FontTag(current.font);
    if (current.size != previous.size) out += FormatString("\\fs%u", static_cast<unsigned int>(current.size));
    if (current.color != previous.color) out += "\\fc" + ColorToHexString(current.color);
    if (current.outline != previous.outline) out += current.outline ? "\\l1" : "\\l0";
    if (current.lineSize != previous.lineSize) {
        out += FormatString("\\ls%u", static_cast<unsigned int>(current.lineSize));
    }
    if (current.bold != previous.bold) out += current.bold ? "\\b1" : "\\b0";
    if (current.italic != previous.italic) out += current.italic ? "\\i1" : "\\i0";
    if (current.underline != previous.underline) out += current.underline ? "\\u1" : "\\u0";
    return out + "}";
}

std::string FormatStyledText(const StyledText& text) {
    if (text.empty()) return std::string();
    std::string out = FormatStyleTags(text.front());
    AppendTextCode(text.front().code, out);
    StyleState previous = text.front().Style();
    for (size_t i = 1; i < text.size(); ++i) {
        const StyleState style = text[i].Style();
        // A block is written just where the style changes, so a run of equal characters costs no
        // more than its own bytes.
        if (!(style == previous)) {
            out += FormatStyleDiff(previous, text[i]);
            previous = style;
        }
        AppendTextCode(text[i].code, out);
    }
    return out;
}

// Alpha comes first: 0x80FF0000 is written "#80FF0000".
std::string ColorToHexString(uint32_t color) {
    return FormatString("#%02X%02X%02X%02X", (color >> 24) & 0xFFu, (color >> 16) & 0xFFu,
                        (color >> 8) & 0xFFu, color & 0xFFu);
}

uint32_t ColorFromHexString(const char* text) {
    if (text == nullptr) return 0xFFFFFFFF;
    unsigned int a = 0xFF, r = 0xFF, g = 0xFF, b = 0xFF;
    // Scanning stops at the first mismatch and the remaining channels keep FF: "#8010" gives
    // 0x8010FFFF, and text without "#" gives opaque white.
    std::sscanf(text, "#%02X%02X%02X%02X", &a, &r, &g, &b);
    return ((a & 0xFFu) << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}

// Bold, italic and underline are not parameters and stay off in the result.
StyledText MakeStyledChars(const std::u32string& codes, ICharFont* font, int32_t size, uint32_t color,
                           bool outline, int32_t lineSize) {
    StyledText result;
    result.reserve(codes.size());
    for (char32_t code : codes) {
        StyledChar styled;
        styled.code = static_cast<uint32_t>(code);
        styled.font = font;
        styled.size = size;
        styled.color = color;
        styled.outline = outline;
        styled.lineSize = lineSize;
        result.push_back(styled);
    }
    return result;
}

void StyledTextAppend(StyledText& text, const std::u32string& codes) {
    if (codes.empty()) return;
    if (text.empty()) {
        text = MakeStyledChars(codes, FontList::Instance().DefaultFont(), DefaultCharSize(), 0xFFFFFFFF,
                               false, 5);
        return;
    }
    const StyledChar last = text.back();
    const StyledText added =
        MakeStyledChars(codes, last.font, last.size, last.color, last.outline, last.lineSize);
    text.insert(text.end(), added.begin(), added.end());
}

// A position takes the style of the character before it: index 2 in "abc" gives that of "b", and
// index 0, having none before it, that of "a". The returned copy still holds that character's
// code, which callers replace.
StyledChar StyledTextInsertStyle(const StyledText& text, int index) {
    if (text.empty()) {
        StyledChar styled;
        styled.font = FontList::Instance().DefaultFont();
        return styled;
    }
    if (index <= 0) return text.front();
    if (static_cast<size_t>(index) > text.size()) return text.back();
    return text[static_cast<size_t>(index) - 1];
}

void StyledTextInsert(StyledText& text, const std::u32string& codes, int index) {
    if (codes.empty()) return;
    // An index at or past the end is an append; a negative one falls through and becomes 0.
    // Inserting "x" at 1 in "abc" gives "axbc" with "x" styled like "a".
    if (text.empty() || (index > 0 && static_cast<size_t>(index) >= text.size())) {
        StyledTextAppend(text, codes);
        return;
    }
    if (index < 0) index = 0;
    const StyledChar style = StyledTextInsertStyle(text, index);
    StyledText added(codes.size(), style);
    for (size_t i = 0; i < codes.size(); ++i) added[i].code = static_cast<uint32_t>(codes[i]);
    text.insert(text.begin() + index, added.begin(), added.end());
}

void StyledTextErase(StyledText& text, int index, int count) {
    if (text.empty() || count <= 0 || (index > 0 && static_cast<size_t>(index) >= text.size())) return;
    // The end is computed from the index as given, before it is raised to 0: index -2 with count 5
    // removes the first three characters, and index -5 with count 3 removes none.
    const long end = std::min(static_cast<long>(index) + count, static_cast<long>(text.size()));
    const long from = std::max(index, 0);
    if (end <= from) return;
    text.erase(text.begin() + from, text.begin() + end);
}

// Empty codes make this an erase, a count of 0 an insertion, and an index past the end an append.
// Otherwise the tail is set aside, the text cut at the index, the codes added and the tail put
// back: replacing two characters at 1 in "abcde" by "X" gives "aXde".
void StyledTextReplace(StyledText& text, const std::u32string& codes, int index, int count) {
    if (codes.empty()) {
        StyledTextErase(text, index, count);
        return;
    }
    const bool beforeEnd = index < 0 || static_cast<size_t>(index) < text.size();
    if (count != 0 && beforeEnd && !text.empty()) {
        if (index < 0) index = 0;
        const StyledChar style = StyledTextInsertStyle(text, index);
        // A negative count removes nothing, and one that reaches past the end is cut to it.
        const size_t keepFrom =
            count < 0 ? static_cast<size_t>(index)
                      : std::min(text.size(), static_cast<size_t>(index) + static_cast<size_t>(count));
        // The tail has to be copied before resize destroys it.
        const StyledText kept(text.begin() + static_cast<long>(keepFrom), text.end());
        text.resize(static_cast<size_t>(index));
        // At index 0 nothing is left to inherit from, and appending to an empty text would use the
        // default style; the style fetched before the cut is used instead.
        if (text.empty()) {
            text = MakeStyledChars(codes, style.font, style.size, style.color, style.outline, style.lineSize);
        } else {
            StyledTextAppend(text, codes);
        }
        text.insert(text.end(), kept.begin(), kept.end());
        return;
    }
    if (count == 0 && !text.empty() && beforeEnd) {
        StyledTextInsert(text, codes, index);
        return;
    }
    StyledTextAppend(text, codes);
}

// This and the getters below pick the nearest character when the index is out of range. For an
// empty text they answer with the defaults of a new character, or the default font.
bool StyledTextBoldAt(const StyledText& text, int index) {
    return !text.empty() && CharAt(text, index).bold;
}

bool StyledTextItalicAt(const StyledText& text, int index) {
    return !text.empty() && CharAt(text, index).italic;
}

bool StyledTextUnderlineAt(const StyledText& text, int index) {
    return !text.empty() && CharAt(text, index).underline;
}

bool StyledTextOutlineAt(const StyledText& text, int index) {
    return !text.empty() && CharAt(text, index).outline;
}

uint32_t StyledTextColorAt(const StyledText& text, int index) {
    return text.empty() ? 0xFFFFFFFF : CharAt(text, index).color;
}

ICharFont* StyledTextFontAt(const StyledText& text, int index) {
    return text.empty() ? FontList::Instance().DefaultFont() : CharAt(text, index).font;
}

int32_t StyledTextLineSizeAt(const StyledText& text, int index) {
    return text.empty() ? 5 : CharAt(text, index).lineSize;
}

// The setters restyle existing characters; an empty text has nowhere to keep the value, so it is
// not remembered for characters added later.
void StyledTextSetBold(StyledText& text, bool on) {
    for (StyledChar& c : text) c.bold = on;
}

void StyledTextSetItalic(StyledText& text, bool on) {
    for (StyledChar& c : text) c.italic = on;
}

void StyledTextSetUnderline(StyledText& text, bool on) {
    for (StyledChar& c : text) c.underline = on;
}

void StyledTextSetOutline(StyledText& text, bool on) {
    for (StyledChar& c : text) c.outline = on;
}

void StyledTextSetColor(StyledText& text, uint32_t color) {
    for (StyledChar& c : text) c.color = color;
}

void StyledTextSetFont(StyledText& text, ICharFont* font) {
    for (StyledChar& c : text) c.font = font;
}

// The value is stored as given; the limit of 1000 is applied when tagged text is read.
void StyledTextSetLineSize(StyledText& text, int32_t lineSize) {
    for (StyledChar& c : text) c.lineSize = lineSize;
}

// Writes the bare characters, without tags or the guard that separates "@" from "{", so the result
// is not input for ParseStyledText.
std::string StyledTextToUtf8(const StyledText& text) {
    std::string out;
    for (const StyledChar& c : text) AppendUtf8(c.code, out);
    return out;
}

// Strict decoding: the lead byte sets its own payload bits, the number of continuation bytes and
// the smallest value that length may encode. E2 82 AC starts with 2, grows to 0x82 and ends as
// 0x20AC.
std::u32string Utf8ToUtf32(const char* text, size_t length) {
    std::u32string out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        uint32_t code;
        size_t extra;
        uint32_t minimum;
        if (lead < 0x80) {
            code = lead;
            extra = 0;
            minimum = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            extra = 1;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            extra = 2;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            extra = 3;
            minimum = 0x10000;
        } else {
            BadConversion();
        }
        // As i is below length, the subtraction cannot wrap; a sequence cut off by the end of the
        // text throws before bytes past it are read.
        if (extra > length - i - 1) BadConversion();
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char next = bytes[i + k];
            if ((next & 0xC0) != 0x80) BadConversion();
            code = (code << 6) | (next & 0x3F);
        }
        // The minimum rejects overlong forms: C0 80 decodes to 0, below the 0x80 required of two
        // bytes.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) BadConversion();
        out.push_back(static_cast<char32_t>(code));
        i += extra + 1;
    }
    return out;
}

std::u32string Utf8ToUtf32(const std::string& text) {
    return Utf8ToUtf32(text.data(), text.size());
}

std::string Utf32ToUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t code : text) AppendUtf8(static_cast<uint32_t>(code), out);
    return out;
}

}  // namespace brevanti
