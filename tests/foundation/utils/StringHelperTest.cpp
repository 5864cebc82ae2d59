/*
 * Pins the text helpers: UTF-8 and UTF-16 conversion, ANSI input, GUID text, path joining,
 * replacing, splitting, lower-casing and formatting. Most tests run a table of inputs through one
 * function and compare whole results. They concentrate on edges where similar helpers differ, such
 * as embedded zeros, malformed bytes, empty arguments and repeated separators. ReplaceAll,
 * ReplaceChar and SplitString work on a string or vector the caller passes in, while the others
 * return their result.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "src/foundation/utils/StringHelper.h"

namespace {

TEST(Utf8ToWide, RoundTripsSurrogatePairs) {
    const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600
    const std::u16string wide = Utf8ToWide("a" + smile + "\xC3\xA9");
    // One unit for "a", two for the emoji and one for U+00E9. The pair comes from 0x1F600 -
    // 0x10000 = 0xF600: its top ten bits, 0x3D, added to 0xD800 give 0xD83D, and its low ten,
    // 0x200, added to 0xDC00 give 0xDE00.
    ASSERT_EQ(wide.size(), 4u);
    EXPECT_EQ(wide[1], 0xD83D);
    EXPECT_EQ(wide[2], 0xDE00);
    EXPECT_EQ(wide[3], 0x00E9);
    EXPECT_EQ(WideToUtf8(wide), "a" + smile + "\xC3\xA9");
    EXPECT_EQ(WideToUtf8(u"\xD83D\xDE00"), smile);
}

TEST(Utf8ToWide, StopsAtTheFirstZeroByte) {
    // The explicit length keeps the zero byte and "cd" in the string, so it is the conversion that
    // stops at the zero.
    const std::string text("ab\0cd", 5);
    EXPECT_EQ(Utf8ToWide(text), u"ab");
}

TEST(Utf8ToWide, InvalidBytesBecomeReplacementCharacters) {
    struct Case {
        std::string input;
        std::u16string expected;
    };
    // A sequence that starts well but is cut short yields one replacement for all its bytes. Where
    // the second byte is not allowed after the first, as in the overlong, surrogate and too-large
    // forms, each byte yields its own. Some literals are split because a hex escape would
    // otherwise absorb the following letter.
    const std::vector<Case> cases = {
        {"a\xFF" "b", u"a\uFFFDb"},                 // a byte that never starts a sequence
        {"\xC3", u"\uFFFD"},                         // truncated at the end
        {"\xE2\x82" "x", u"\uFFFDx"},                // truncated sequence is one replacement
        {"\xC0\xAF", u"\uFFFD\uFFFD"},               // overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},     // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xEF\xBF\xBD", u"\uFFFD"},                 // a real U+FFFD stays one
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.input), c.expected) << "input bytes: " << c.input.size();
    }
}

TEST(WideToUtf8, EncodesZeroUnitsAndLoneSurrogates) {
    // Unlike Utf8ToWide, this direction goes by the string's length and keeps zero units.
    const std::u16string withZero(u"a\0b", 3);
    EXPECT_EQ(WideToUtf8(withZero), std::string("a\0b", 3));
    // The unit after a lone high surrogate is not swallowed: "x" still comes out.
    EXPECT_EQ(WideToUtf8(u"\xD83Dx"), "\xEF\xBF\xBDx");
    EXPECT_EQ(WideToUtf8(u"\xDE00"), "\xEF\xBF\xBD");
}

TEST(AnsiToUtf8, KeepsUtf8AndReadsOtherBytesAsWindows1252) {
    EXPECT_EQ(AnsiToUtf8("plain"), "plain");
    EXPECT_EQ(AnsiToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    // A lone E9 at the end is not valid UTF-8, so it is read as Windows-1252 "é" and gives the
    // same bytes that the line above passes through unchanged.
    EXPECT_EQ(AnsiToUtf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(AnsiToUtf8("\x80 5"), "\xE2\x82\xAC 5");  // the euro sign of the ANSI code page
    EXPECT_EQ(AnsiToUtf8(std::string("x\0y", 3)), "x");
}

TEST(CreateGuidString, HasTheBracedUpperCaseFormAndIsUnique) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string guid = CreateGuidString();
        // 32 hex digits, four hyphens and two braces make 38. With the brace at index 0, groups of
        // 8-4-4-4-12 put the hyphens at 9, 14, 19 and 24.
        ASSERT_EQ(guid.size(), 38u);
        EXPECT_EQ(guid.front(), '{');
        EXPECT_EQ(guid.back(), '}');
        for (size_t pos = 1; pos < 37; ++pos) {
            const char c = guid[pos];
            if (pos == 9 || pos == 14 || pos == 19 || pos == 24) {
                EXPECT_EQ(c, '-') << guid;
            } else {
                EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << guid;
            }
        }
        EXPECT_TRUE(seen.insert(guid).second) << "repeated " << guid;
    }
}

TEST(JoinPath, JoinsWithOneSeparator) {
    struct Case {
        std::string head, tail, separator, expected;
    };
    // Slashes of both kinds become the given separator, inside the parts as well. Then one
    // separator is dropped from the end of the head and one from each end of the tail before
    // joining. In the first case "C:/data/" and "/img/a.jpg/" shrink to "C:/data" and "img/a.jpg".
    const std::vector<Case> cases = {
        {"C:\\data\\", "\\img\\a.jpg\\", "/", "C:/data/img/a.jpg"},
        {"C:\\data\\", "\\img\\a.jpg\\", "\\", "C:\\data\\img\\a.jpg"},
        {"a//", "b", "/", "a//b"},     // only one separator is taken from each end
        {"a/", "", "/", "a"},          // an empty tail drops the head's last slash
        {"a", "/", "/", "a/"},         // a tail of one slash leaves the head followed by a slash
        {"", "b", "/", "/b"},          // an empty head
        {"/usr/lib", "x.so", "/", "/usr/lib/x.so"},
        {"a/b", "c", "::", "a::b::c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JoinPath(c.head, c.tail, c.separator), c.expected)
            << "head '" << c.head << "' tail '" << c.tail << "'";
    }
}

TEST(ReplaceAll, SearchesAgainFromTheReplacement) {
    // Replacing "ab" in "abb" leaves "ab", which matches again from the replacement's start and
    // becomes "a". A search resuming after the replacement would stop at "ab".
    std::string text = "abb";
    ReplaceAll("ab", "a", text);
    EXPECT_EQ(text, "a");

    text = "a.b.c";
    ReplaceAll(".", "::", text);
    EXPECT_EQ(text, "a::b::c");

    text = "unchanged";
    ReplaceAll("", "x", text);  // an empty pattern would never end
    EXPECT_EQ(text, "unchanged");
}

TEST(ReplaceChar, ReplacesEveryOccurrence) {
    std::string text = "a\\b\\c";
    ReplaceChar('\\', '/', text);
    EXPECT_EQ(text, "a/b/c");
    std::u16string wide = u"a\\b";
    ReplaceCharW(u'\\', u'/', wide);
    EXPECT_EQ(wide, u"a/b");
}

TEST(SplitString, AppendsEveryPieceIncludingEmptyOnes) {
    struct Case {
        std::string text, delimiter;
        std::vector<std::string> expected;
    };
    // A delimiter at either end produces an empty piece there, but an empty text or an empty
    // delimiter produces no pieces at all.
    const std::vector<Case> cases = {
        {"1.0.3", ".", {"1", "0", "3"}},
        {"a_b_", "_", {"a", "b", ""}},
        {"_a", "_", {"", "a"}},
        {"abc", "_", {"abc"}},
        {"", "_", {}},
        {"abc", "", {}},
        {"1920x1080", "x", {"1920", "1080"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> out;
        SplitString(c.text, c.delimiter, out);
        EXPECT_EQ(out, c.expected) << "text '" << c.text << "'";
    }
    // Pieces are added after what the vector already holds, so a caller reusing one must clear it
    // first.
    std::vector<std::string> out = {"kept"};
    SplitString("x_y", "_", out);
    EXPECT_EQ(out, (std::vector<std::string>{"kept", "x", "y"}));
}

TEST(ToLower, ChangesOnlyAsciiLetters) {
    // C3 84 is "Ä" in UTF-8. Its bytes stay as they are, so lower-casing cannot break a multi-byte
    // character.
    EXPECT_EQ(ToLower("\xC3\x84" "BC"), "\xC3\x84" "bc");
    EXPECT_EQ(ToLower("MiXeD 123 .JPG"), "mixed 123 .jpg");
}

TEST(FormatString, HasNoLengthLimit) {
    const std::string big(100000, 'x');
    const std::string out = FormatString("<%s|%d>", big.c_str(), 42);
    // The five extra characters are "<", "|", "42" and ">".
    ASSERT_EQ(out.size(), big.size() + 5);
    EXPECT_EQ(out.substr(0, 1), "<");
    EXPECT_EQ(out.substr(out.size() - 4), "|42>");
    EXPECT_EQ(FormatString("%d.%d.%d.%d", 1, 2, 3, 4), "1.2.3.4");
    EXPECT_EQ(FormatString("%s", ""), "");
}

}  // namespace
