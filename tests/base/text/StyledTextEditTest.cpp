/*
 * Checks the edit, read and restyle functions that work on a StyledText, a sequence of characters
 * each carrying its own style. The texts are built so that a character's colour holds its original
 * index, which shows after an edit whose style a new character took over. Each table row runs one
 * operation; later tests cover empty texts, clamped indexes, and a write and read of text that
 * contains tag characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "src/base/text/FontList.h"
#include "src/base/text/StyledText.h"

using namespace brevanti;

namespace {

// "abcd" and friends with per-character flags; bold everywhere unless said otherwise.
StyledText Text(const std::u32string& codes, bool bold = true) {
    // Size 40, line size 7 and outline on differ from the defaults, so a new character that fell
    // back to the default style would show.
    StyledText text = MakeStyledChars(codes, nullptr, 40, 0xFF112233, true, 7);
    for (size_t i = 0; i < text.size(); ++i) {
        text[i].bold = bold;
        text[i].color = 0xFF000000 | static_cast<uint32_t>(i);
    }
    return text;
}

std::u32string Codes(const StyledText& text) {
    std::u32string out;
    for (const StyledChar& c : text) out.push_back(static_cast<char32_t>(c.code));
    return out;
}

}  // namespace

TEST(StyledTextEdit, Operations) {
    enum Op { Append, Insert, Erase, Replace };
    struct Case {
        const char* name;
        Op op;
        std::u32string start;
        std::u32string codes;
        int index;
        // Counted from the index as given, even below 0: erasing 3 from -1 covers -1 to 1, so just
        // two characters go and "cde" is left.
        int count;
        std::u32string result;
        // Colour index (style source) and bold flag of each result character.
        std::vector<int> colours;
        // Tells the ways of adding apart. Appended characters take the last style with bold
        // cleared, and replacing does the same with the character before the range, or character 0
        // at the start. An insertion inside the text copies the neighbour before it with bold
        // kept, or character 0 at the start; so does a replacement of 0 characters. An index at or
        // past the end turns insertion and replacement into an append.
        std::vector<bool> bold;
    } cases[] = {
        {"append plain after bold", Append, U"abc", U"xy", 0, 0, U"abcxy", {0, 1, 2, 2, 2}, {1, 1, 1, 0, 0}},
        {"append nothing", Append, U"ab", U"", 0, 0, U"ab", {0, 1}, {1, 1}},
        {"insert at 3 copies char 2",
         Insert,
         U"abcde",
         U"XY",
         3,
         0,
         U"abcXYde",
         {0, 1, 2, 2, 2, 3, 4},
         {1, 1, 1, 1, 1, 1, 1}},
        {"insert at 0 copies char 0", Insert, U"abc", U"X", 0, 0, U"Xabc", {0, 0, 1, 2}, {1, 1, 1, 1}},
        {"insert below 0", Insert, U"abc", U"X", -5, 0, U"Xabc", {0, 0, 1, 2}, {1, 1, 1, 1}},
        {"insert past end appends", Insert, U"abc", U"X", 3, 0, U"abcX", {0, 1, 2, 2}, {1, 1, 1, 0}},
        {"erase 100 from 2", Erase, U"abcde", U"", 2, 100, U"ab", {0, 1}, {1, 1}},
        {"erase from the end", Erase, U"abcde", U"", 5, 1, U"abcde", {0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}},
        {"erase count 0", Erase, U"abc", U"", 1, 0, U"abc", {0, 1, 2}, {1, 1, 1}},
        {"erase from below 0", Erase, U"abcde", U"", -1, 3, U"cde", {2, 3, 4}, {1, 1, 1}},
        {"replace 2 at 1", Replace, U"abcd", U"XY", 1, 2, U"aXYd", {0, 0, 0, 3}, {1, 0, 0, 1}},
        {"replace from 0", Replace, U"abcd", U"X", 0, 2, U"Xcd", {0, 2, 3}, {0, 1, 1}},
        {"replace by nothing erases", Replace, U"abcd", U"", 1, 2, U"ad", {0, 3}, {1, 1}},
        {"replace count 0 inserts", Replace, U"abcd", U"X", 2, 0, U"abXcd", {0, 1, 1, 2, 3}, {1, 1, 1, 1, 1}},
        {"replace past end appends", Replace, U"ab", U"X", 7, 1, U"abX", {0, 1, 1}, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        StyledText text = Text(c.start);
        switch (c.op) {
            case Append:
                StyledTextAppend(text, c.codes);
                break;
            case Insert:
                StyledTextInsert(text, c.codes, c.index);
                break;
            case Erase:
                StyledTextErase(text, c.index, c.count);
                break;
            case Replace:
                StyledTextReplace(text, c.codes, c.index, c.count);
                break;
        }
        // Stops the test on a mismatch, since the loop below indexes the expected vectors by the
        // text's length.
        ASSERT_EQ(Codes(text), c.result) << c.name;
        for (size_t i = 0; i < text.size(); ++i) {
            EXPECT_EQ(text[i].color & 0xFF, static_cast<uint32_t>(c.colours[i])) << c.name << " at " << i;
            EXPECT_EQ(text[i].bold, c.bold[i]) << c.name << " at " << i;
            // Bold is the one checked property that an append clears; size, line size and outline
            // carry over to new characters in every row.
            EXPECT_EQ(text[i].size, 40) << c.name;
            EXPECT_EQ(text[i].lineSize, 7) << c.name;
            EXPECT_TRUE(text[i].outline) << c.name;
        }
    }
}

TEST(StyledTextEdit, EmptyTextsTakeTheDefaultStyle) {
    StyledText text;
    StyledTextAppend(text, U"ab");
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[0].size, 200);
    EXPECT_EQ(text[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(text[0].lineSize, 5);
    EXPECT_EQ(text[0].font, FontList::Instance().DefaultFont());
    StyledText inserted;
    StyledTextInsert(inserted, U"q", 4);
    EXPECT_EQ(inserted.size(), 1u);
    StyledText erased;
    StyledTextErase(erased, 0, 3);
    EXPECT_TRUE(erased.empty());
    StyledText replaced;
    StyledTextReplace(replaced, U"z", 0, 1);
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0].size, 200);
    // Asks for the style an insertion would take, without changing a text.
    const StyledChar style = StyledTextInsertStyle(StyledText(), 3);
    EXPECT_EQ(style.size, 200);
    EXPECT_FALSE(style.bold);
}

TEST(StyledTextEdit, GettersPickByClampedIndexAndSettersChangeAll) {
    const StyledText empty;
    EXPECT_FALSE(StyledTextBoldAt(empty, 0));
    EXPECT_FALSE(StyledTextItalicAt(empty, 0));
    EXPECT_FALSE(StyledTextUnderlineAt(empty, 0));
    EXPECT_FALSE(StyledTextOutlineAt(empty, 0));
    EXPECT_EQ(StyledTextColorAt(empty, 0), 0xFFFFFFFFu);
    EXPECT_EQ(StyledTextFontAt(empty, 0), FontList::Instance().DefaultFont());
    EXPECT_EQ(StyledTextLineSizeAt(empty, 0), 5);

    StyledText text = Text(U"abc", false);
    // Only the last character gets these values, so a true italic at index 10 proves that the
    // index was clamped to 2.
    text[2].italic = true;
    text[2].lineSize = 9;
    EXPECT_EQ(StyledTextColorAt(text, -4), 0xFF000000u);
    EXPECT_EQ(StyledTextColorAt(text, 1), 0xFF000001u);
    EXPECT_EQ(StyledTextColorAt(text, 10), 0xFF000002u);
    EXPECT_TRUE(StyledTextItalicAt(text, 10));
    EXPECT_EQ(StyledTextLineSizeAt(text, 2), 9);

    // Bold was off everywhere, outline on, and italic set on one character, so the setters must
    // reach every character to pass.
    StyledTextSetBold(text, true);
    StyledTextSetUnderline(text, true);
    StyledTextSetItalic(text, false);
    StyledTextSetOutline(text, false);
    StyledTextSetColor(text, 0x80FF0000);
    StyledTextSetLineSize(text, 3);
    for (const StyledChar& c : text) {
        EXPECT_TRUE(c.bold && c.underline && !c.italic && !c.outline);
        EXPECT_EQ(c.color, 0x80FF0000u);
        EXPECT_EQ(c.lineSize, 3);
    }
    // One, two and four bytes: the three characters make seven bytes of UTF-8.
    EXPECT_EQ(StyledTextToUtf8(MakeStyledChars(U"a\u05D0\U0001F600", nullptr, 200, 0, false, 5)),
              "a\xD7\x90\xF0\x9F\x98\x80");
    EXPECT_TRUE(IsLineBreak(10));
    EXPECT_TRUE(IsLineBreak(13));
    EXPECT_FALSE(IsLineBreak(32));
}

TEST(StyledTextEdit, TextThatLooksLikeATagSurvivesAWriteAndARead) {
    for (const std::u32string& codes :
         {std::u32string(U"a@{b"), std::u32string(U"@{"), std::u32string(U"x@{}y"), std::u32string(U"end@"),
          std::u32string(U"@@{{"), std::u32string(U"{@")}) {
        const StyledText text = MakeStyledChars(codes, nullptr, 200, 0xFFFFFFFF, false, 5);
        // The writer has to escape a literal "@{", or the reader would take it for the start of a
        // tag. Only the codes are compared.
        const std::string stored = FormatStyledText(text);
        EXPECT_EQ(Codes(ParseStyledText(stored)), codes) << stored;
    }
    // A style change between "@" and "{" needs no escape; old strings read as before.
    StyledText split = MakeStyledChars(U"@{", nullptr, 200, 0xFFFFFFFF, false, 5);
    // The bold change puts a style block between the two characters, so they are not adjacent in
    // the stored string.
    split[1].bold = true;
    EXPECT_EQ(Codes(ParseStyledText(FormatStyledText(split))), U"@{");
    EXPECT_EQ(Codes(ParseStyledText("@{\\fs40}ab@{\\b1}cd")), U"abcd");
}
