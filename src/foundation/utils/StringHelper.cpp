/*
 * Converts text between UTF-8, UTF-16 and a single-byte code page, and holds small tools for
 * paths, splitting, replacing and formatting. The conversions work one code point at a time:
 * DecodeUtf8, a surrogate pair or a table lookup yields it, and AppendUtf8 or AppendUtf16 encodes
 * it. JoinPath is built on the replace functions, and CreateGuidString prints through
 * FormatString.
 */
#include "src/foundation/utils/StringHelper.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "src/foundation/utils/SecureRandom.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // The lead byte takes the bits above the low six, and each following byte takes six more:
        // U+00E9 becomes C3 A9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(char32_t cp, std::u16string& out) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // What is left after the subtraction fits in 20 bits, ten for each surrogate: U+1F600
        // leaves 0xF600, giving D83D DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Decodes one code point at `i` and advances past it. An invalid sequence yields U+FFFD and
// advances past its maximal valid prefix (at least one byte), as Unicode recommends.
char32_t DecodeUtf8(const unsigned char* s, size_t n, size_t& i) {
    // The caller must ensure i < n; only the later bytes are checked against the end.
    const unsigned char b = s[i];
    if (b < 0x80) {
        ++i;
        return b;
    }
    int length;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        cp = b & 0x0F;
        if (b == 0xE0) lo = 0xA0;       // no overlong forms
        if (b == 0xED) hi = 0x9F;       // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        cp = b & 0x07;
        if (b == 0xF0) lo = 0x90;       // no overlong forms
        if (b == 0xF4) hi = 0x8F;       // nothing above U+10FFFF
    } else {
        // Continuation bytes, C0 and C1 (which could only start overlong forms) and F5 to FF
        // cannot begin a sequence, so one byte is skipped.
        ++i;
        return kReplacement;
    }
    ++i;
    for (int k = 1; k < length; ++k) {
        if (i >= n) return kReplacement;
        const unsigned char c = s[i];
        const unsigned char min = k == 1 ? lo : 0x80;
        const unsigned char max = k == 1 ? hi : 0xBF;
        // The offending byte is not consumed, because it may start the next character: E2 82 41
        // gives U+FFFD and then "A".
        if (c < min || c > max) return kReplacement;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
        ++i;
    }
    return cp;
}

bool IsValidUtf8(const std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = i;
        const char32_t cp = DecodeUtf8(s, text.size(), i);
        // A real U+FFFD in the text is three bytes long; a replacement for bad input is not.
        if (cp == kReplacement && i - start != 3) return false;
    }
    return true;
}

// Windows-1252 0x80-0x9F; 0 marks the five unassigned bytes, which map to themselves as C1 controls.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,
    0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0, 0x017E, 0x0178};

std::string UpToZero(const std::string& text) {
    const size_t zero = text.find('\0');
    return zero == std::string::npos ? text : text.substr(0, zero);
}

}  // namespace

std::u16string Utf8ToWide(const std::string& text) {
    const std::string part = UpToZero(text);
    const auto* s = reinterpret_cast<const unsigned char*>(part.data());
    std::u16string out;
    // Enough for any input: no sequence yields more UTF-16 units than it has bytes, and four bytes
    // yield two.
    out.reserve(part.size());
    size_t i = 0;
    while (i < part.size()) AppendUtf16(DecodeUtf8(s, part.size(), i), out);
    return out;
}

std::string WideToUtf8(const std::u16string& text) {
    std::string out;
    // An upper bound: a single unit needs at most three bytes, and a surrogate pair needs four for
    // its two units.
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        // The length test comes before the look at the next unit, so a high surrogate at the end
        // of the text falls through to the replacement branch.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            AppendUtf8(cp, out);
            // The low half is already used; without this step it would be written again as a lone
            // surrogate.
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(kReplacement, out);
        } else {
            AppendUtf8(u, out);
        }
    }
    return out;
}

std::string AnsiToUtf8(const std::string& text) {
    const std::string part = UpToZero(text);
    if (IsValidUtf8(part)) return part;
    std::string out;
    out.reserve(part.size() * 2);
    for (unsigned char b : part) {
        char32_t cp = b;
        // 0x80 becomes U+20AC, while bytes from 0xA0 up keep their value because Windows-1252
        // matches Latin-1 there: 0xE9 is U+00E9.
        if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0) cp = kCp1252High[b - 0x80];
        AppendUtf8(cp, out);
    }
    return out;
}

std::string CreateGuidString() {
    unsigned char bytes[16];
    SecureRandom::Fill(bytes, sizeof bytes);
    // A version 4 (random) GUID, as the system's generator makes.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    // Sets the top two bits to 10, the standard variant, so the fourth group starts with 8, 9, A
    // or B.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // The most significant byte goes first, so the digits print in the order of the bytes.
    // Widening before the shift keeps a high byte out of an int's sign bit.
    const uint32_t data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    const unsigned data2 = unsigned(bytes[4]) << 8 | bytes[5];
    const unsigned data3 = unsigned(bytes[6]) << 8 | bytes[7];
    return FormatString("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3, bytes[8],
                        bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
}

// At most one slash is dropped at each inner or trailing end: "a\b\" and "/c/" give "a/b/c". An
// empty tail adds no slash, but an empty head still gets one, so "" and "c" give "/c".
std::string JoinPath(std::string head, std::string tail, const std::string& separator) {
    ReplaceChar('\\', '/', head);
    ReplaceChar('\\', '/', tail);
    if (!head.empty() && head.back() == '/') head.pop_back();
    if (!tail.empty()) {
        if (tail.front() == '/') tail.erase(0, 1);
        // A tail of just "/" is empty by now, and back() on an empty string is undefined.
        if (!tail.empty() && tail.back() == '/') tail.pop_back();
        head += "/";
        head += tail;
    }
    // Done last, so the slashes inside both parts change too. A separator longer than "/" must not
    // contain one, since ReplaceAll would keep finding it.
    if (separator != "/") ReplaceAll("/", separator, head);
    return head;
}

void ReplaceAll(const std::string& pattern, const std::string& replacement, std::string& target) {
    if (pattern.empty()) return;  // would never end
    size_t pos = target.find(pattern);
    while (pos != std::string::npos) {
        target.replace(pos, pattern.size(), replacement);
        // Searching from pos, not past the replacement, also catches matches the replacement forms
        // with the text after it: "ab" to "a" turns "abb" into "ab" and then "a".
        pos = target.find(pattern, pos);
    }
}

void ReplaceChar(char from, char to, std::string& text) {
    for (char& c : text) {
        if (c == from) c = to;
    }
}

void ReplaceCharW(char16_t from, char16_t to, std::u16string& text) {
    for (char16_t& c : text) {
        if (c == from) c = to;
    }
}

void SplitString(const std::string& text, const std::string& delimiter, std::vector<std::string>& out) {
    if (text.empty() || delimiter.empty()) return;
    size_t start = 0;
    size_t pos;
    while ((pos = text.find(delimiter, start)) != std::string::npos) {
        out.push_back(text.substr(start, pos - start));
        start = pos + delimiter.size();
    }
    // The rest after the last delimiter, or the whole text when there was none: "a,,b" gives "a",
    // "" and "b", and "a," gives "a" and "".
    out.push_back(text.substr(start));
}

std::string ToLower(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so this range test leaves
        // them intact whatever the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = FormatStringV(format, args);
    va_end(args);
    return out;
}

std::string FormatStringV(const char* format, va_list args) {
    if (!format) return {};
    va_list copy;
    // The measuring pass uses up its argument list, so it runs on a copy and leaves args for the
    // printing pass.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // Negative means a format error, zero an empty result; the cast to size_t below needs a
    // positive length.
    if (length <= 0) return {};
    std::string out(static_cast<size_t>(length), '\0');
    // C++17 strings own their terminating byte, so writing length + 1 bytes is allowed.
    std::vsnprintf(out.data(), static_cast<size_t>(length) + 1, format, args);
    return out;
}
