/*
 * Checks the tagged string form of styled text in both directions: parsing turns "@{...}" blocks
 * into per-character styles, and formatting writes such blocks back. UTF-8 conversion, colour
 * strings, font keys and the case-blind search are tested on their own.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "src/base/text/FontList.h"
#include "src/base/text/ICharFont.h"
#include "src/base/text/StyledText.h"

using namespace brevanti;

namespace {

StyledChar Char(uint32_t code, int32_t size = 200, bool bold = false) {
    StyledChar c;
    c.code = code;
    c.size = size;
    c.bold = bold;
    return c;
}

}  // namespace

// The font list is empty in this program, so every lookup answers null.
TEST(StyledText, NotStyledTextParsesEmpty) {
    // Text needs a complete block before it to count; a block with nothing after it yields no
    // characters either.
    for (const std::string text : {"", "@{", "plain text", "@{\\fs40 no close", "@{\\fs40}"}) {
        EXPECT_TRUE(ParseStyledText(text).empty()) << text;
    }
    EXPECT_TRUE(ParseStyledText(nullptr, 5).empty());
}

TEST(StyledText, ParsesTagsIntoStyles) {
    const StyledText empty = ParseStyledText("@{}Hello");
    ASSERT_EQ(empty.size(), 5u);
    EXPECT_EQ(empty[0].size, 200);
    EXPECT_EQ(empty[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(empty[0].font, FontList::Instance().DefaultFont());

    const StyledText text = ParseStyledText("@{\\fnArial\\fs300\\fc#FF000000}Text Here");
    ASSERT_EQ(text.size(), 9u);
    EXPECT_EQ(text[0].code, 'T');
    EXPECT_EQ(text[8].size, 300);
    EXPECT_EQ(text[8].color, 0xFF000000u);

    // Sizes are held to 20 to 2000 and line sizes to at most 1000; a negative line size also ends
    // at 1000, not 0. A colour without "#" is ignored, and a short one is filled with F on the
    // right, so "#102030" becomes 0x102030FF with alpha 0x10.
    struct Case {
        const char* text;
        int32_t size;
        uint32_t color;
        int32_t lineSize;
    } cases[] = {
        {"@{\\fs5}ab", 20, 0xFFFFFFFF, 5},         {"@{\\fs9000}ab", 2000, 0xFFFFFFFF, 5},
        {"@{\\fs}ab", 20, 0xFFFFFFFF, 5},          {"@{\\ls5000}ab", 200, 0xFFFFFFFF, 1000},
        {"@{\\ls-3}ab", 200, 0xFFFFFFFF, 1000},    {"@{\\fc#102030}ab", 200, 0x102030FF, 5},
        {"@{\\fcFF102030}ab", 200, 0xFFFFFFFF, 5},
    };
    for (const Case& c : cases) {
        const StyledText parsed = ParseStyledText(c.text);
        ASSERT_EQ(parsed.size(), 2u) << c.text;
        EXPECT_EQ(parsed[0].size, c.size) << c.text;
        EXPECT_EQ(parsed[0].color, c.color) << c.text;
        EXPECT_EQ(parsed[0].lineSize, c.lineSize) << c.text;
    }

    const StyledText all = ParseStyledText("@{\\fs40\\fc#80112233\\l1\\ls7\\b1\\i1\\u1}x");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].size, 40);
    EXPECT_EQ(all[0].color, 0x80112233u);
    EXPECT_TRUE(all[0].outline && all[0].bold && all[0].italic && all[0].underline);
    EXPECT_EQ(all[0].lineSize, 7);

    // A block changes only what it names, so "cd" keeps size 40. The block that never closes is
    // dropped with its text, which leaves four characters.
    const StyledText runs = ParseStyledText("@{\\fs40}ab@{\\b1}cd@{\\b0 never closed");
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_FALSE(runs[1].bold);
    EXPECT_TRUE(runs[2].bold);
    EXPECT_EQ(runs[3].size, 40);
}

TEST(StyledText, WritesOneBlockPerStyleChange) {
    EXPECT_EQ(FormatStyledText({}), "");
    // A character with no font set is written as Arial. Flags that are off are left out of the
    // first block; a later block holds only what changed, such as bold going off below.
    EXPECT_EQ(FormatStyledText({Char('a'), Char('b')}), "@{\\fnArial\\fs200\\fc#FFFFFFFF}ab");
    EXPECT_EQ(FormatStyledText({Char('a', 200, true), Char('b')}),
              "@{\\fnArial\\fs200\\fc#FFFFFFFF\\b1}a@{\\b0}b");

    StyledText text = {Char(0x1F600, 40), Char(0xE9, 40, true), Char('z', 2000)};
    text[2].lineSize = 12;
    text[2].outline = true;
    text[2].color = 0x80FF0000;
    const std::string written = FormatStyledText(text);
    EXPECT_EQ(ParseStyledText(written), text);
    // A lone surrogate has no UTF-8 form, so writing fails instead of storing broken text.
    EXPECT_THROW(FormatStyledText({Char(0xD800)}), std::range_error);
}

TEST(StyledText, InvalidUtf8IsABadConversion) {
    try {
        ParseStyledText("@{}ab\xC3");
        FAIL();
    } catch (const std::range_error& error) {
        EXPECT_STREQ(error.what(), "bad conversion");
    }
    // In turn an overlong zero, an encoded surrogate, U+110000 just past the last code point, and
    // a continuation byte with no lead.
    for (const std::string bad : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"}) {
        EXPECT_THROW(Utf8ToUtf32(bad), std::range_error);
    }
    EXPECT_EQ(Utf32ToUtf8(Utf8ToUtf32("a\xC3\xA9\xF0\x9F\x98\x80")), "a\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(ColorHex, RoundTripsAlphaFirst) {
    EXPECT_EQ(ColorToHexString(0x80FF0000), "#80FF0000");
    EXPECT_EQ(ColorFromHexString("#80FF0000"), 0x80FF0000u);
    EXPECT_EQ(ColorFromHexString(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(ColorFromHexString(""), 0xFFFFFFFFu);
    EXPECT_EQ(ColorFromHexString("#0a0b"), 0x0A0BFFFFu);
}

TEST(CharFont, KeyIsStableAndEndsInFaceIndex) {
    ICharFont font;
    font.familyName = "Arial";
    font.faceIndex = 0;
    // 32 characters come first, then V and the face index, so index 0 gives 34 in all. The fields
    // must be set before this first call.
    const std::string key = font.Key();
    EXPECT_EQ(key.size(), 34u);
    EXPECT_EQ(key.substr(32), "V0");
    font.familyName = "Other";  // cached: later changes do not move the key
    EXPECT_EQ(font.Key(), key);
    EXPECT_TRUE(ContainsNoCase("DejaVu Sans", "vu s"));
    EXPECT_TRUE(ContainsNoCase("x", ""));
    EXPECT_FALSE(ContainsNoCase("Arial", "Arial Black"));
}
