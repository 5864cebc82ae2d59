/*
 * Checks the path from styled text to placed glyphs step by step: ItemizeText cuts text into runs,
 * a shaper turns the runs into glyphs with outlines, and CreateTextLayout places them. The
 * itemizing tests compare the runs with written-out lists, the outline tests drive the loader and
 * the drawing commands directly, and several shaping tests compare glyphs with HarfBuzz, called as
 * a library or run as the hb-shape program. Two tests scan a font list of their own and borrow raw
 * font pointers from it, so that list has to live as long as its fonts are used.
 */
#include <gtest/gtest.h>

#include <hb-ot.h>
#include <hb.h>

#include <cmath>
#include <filesystem>

#include "tests/base/text/layout/LayoutTestSupport.h"
#include "tests/base/text/layout/ReferenceTools.h"
#include "src/base/text/CharFontFT.h"
#include "src/base/text/FreeTypeLibrary.h"
#include "src/base/text/FreeTypeLoader.h"
#include "src/base/text/TextDirection.h"
#include "src/base/text/TextLayout.h"
#include "src/base/text/TextLayoutHorizontal.h"
#include "src/base/text/TextRun.h"
#include "src/base/text/TextShaper.h"

using namespace brevanti;
using namespace texttest;

namespace {

// Stops after shaping, so a test can look at the glyphs of each run before a layout places them in
// lines. The shaper is created from the same runs it is then given.
ShapedRuns Shape(const std::vector<TextRun>& runs, int direction) {
    auto shaper = CreateTextShaper(runs, direction);
    return ShapeTextRuns(*shaper, runs);
}

bool HasCommand(const GlyphItem& glyph, int type) {
    for (const auto& command : glyph.commands) {
        if (command->type == type) return true;
    }
    return false;
}

// HarfBuzz's own shaping of the codes with its OpenType functions (no FreeType), in pixels.
struct Reference {
    std::vector<hb_glyph_info_t> infos;
    std::vector<hb_glyph_position_t> positions;
};

// Passing HB_DIRECTION_INVALID keeps the direction HarfBuzz guesses from the codes; another value
// replaces the guess, which vertical text needs because the guess is horizontal.
Reference ShapeWithHarfBuzz(const ICharFont& font, const std::u32string& codes, int size,
                            hb_direction_t direction) {
    hb_blob_t* blob = hb_blob_create_from_file(font.path.c_str());
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(font.faceIndex));
    hb_font_t* hbFont = hb_font_create(face);
    // With this scale HarfBuzz answers in 64ths of a pixel: at size 64 one em is 4096 units, and
    // an advance of 2048 is 32 pixels.
    hb_font_set_scale(hbFont, size * 64, size * 64);
    hb_buffer_t* buffer = hb_buffer_create();
    // Clusters are numbered by position in this string, so they count from 0 within the codes
    // passed in, not within the whole text.
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(codes.data()),
                        static_cast<int>(codes.size()), 0, static_cast<int>(codes.size()));
    hb_buffer_guess_segment_properties(buffer);
    if (direction != HB_DIRECTION_INVALID) hb_buffer_set_direction(buffer, direction);
    hb_shape(hbFont, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    // The arrays belong to the buffer, so they are copied before it is destroyed.
    Reference reference{{infos, infos + count}, {positions, positions + count}};
    hb_buffer_destroy(buffer);
    hb_font_destroy(hbFont);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return reference;
}

// hb-shape, HarfBuzz's own program, on the font file: glyph ids in visual order, with default
// ignorables (the joiners) shaped and then removed.
std::vector<uint32_t> HbShapeIds(const std::string& fontPath, const std::u32string& text) {
    TempFolder folder;
    // With names, positions and clusters switched off, the only digits left in a normal answer are
    // glyph ids, which is what the parsing below relies on.
    const ToolResult result =
        RunTool({PM_HB_SHAPE, "--remove-default-ignorables", "--no-glyph-names", "--no-positions",
                 "--no-clusters", "--text-file=" + WriteTextFile(folder, text, "text.txt"), fontPath});
    EXPECT_EQ(result.exitCode, 0) << "hb-shape failed (libharfbuzz-bin): " << result.output;
    std::vector<uint32_t> ids;
    std::string number;
    // Each unbroken row of digits is one id, stored when the next other character arrives:
    // "[36|57]" gives 36 at the bar and 57 at the closing bracket.
    for (char c : result.output) {
        if (c >= '0' && c <= '9') {
            number += c;
        } else if (!number.empty()) {
            ids.push_back(static_cast<uint32_t>(std::stoul(number)));
            number.clear();
        }
    }
    return ids;
}

// Gives only the characters the run kept. Dropped characters are missing here, so a position in
// this string can differ from the character's textIndex.
std::u32string RunCodes(const TextRun& run) {
    std::u32string codes;
    for (const RunChar& c : run.chars) codes.push_back(static_cast<char32_t>(c.styled.code));
    return codes;
}

}  // namespace

// A break that ends a line with text makes no run of its own; it only marks the next run as
// starting a line. A break on an empty line makes a break run. So in "A\n\nB" the first break
// closes A and the second gives "|". A carriage return and a line feed count as two breaks, which
// is why "A\r\nB" gives the same runs.
TEST(TextItemize, LineBreaksMakeBreakRunsAndStartLines) {
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    // Each run as its text, "|" for a break run, "^" before a run that starts a line.
    struct Case {
        std::u32string text;
        std::vector<std::string> runs;
    } cases[] = {
        {U"A\n\nB", {"A", "|", "^B"}},
        {U"\n\nA", {"|", "|", "^A"}},
        {U"A\n\n", {"A", "|"}},
        {U"A\r\nB", {"A", "|", "^B"}},
        {U"A\nB", {"A", "^B"}},
        {U"\n", {"|"}},
        {U"A\n", {"A"}},
        {U"\r\n\r\n", {"|", "|", "|", "|"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const TextRun& run : ItemizeText(Styled(c.text, sans), FontListFallback())) {
            if (run.isBreak) {
                EXPECT_TRUE(run.startsLine);
                got.push_back("|");
                continue;
            }
            // The first run of a text has no "^" even though it opens the first line: startsLine
            // is set only after a break.
            got.push_back((run.startsLine ? "^" : "") + Utf32ToUtf8(RunCodes(run)));
        }
        EXPECT_EQ(got, c.runs) << Utf32ToUtf8(c.text);
    }
}

TEST(TextItemize, InvisibleCharactersAreDroppedButCounted) {
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    const auto runs = ItemizeText(Styled(U"a\u2060b\u00ADc\uFE0F\uFEFFd", sans), FontListFallback());
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(RunCodes(runs[0]), U"abcd");
    const std::vector<int> indexes = {runs[0].chars[0].textIndex, runs[0].chars[1].textIndex,
                                      runs[0].chars[2].textIndex, runs[0].chars[3].textIndex};
    // The word joiner at 1, the soft hyphen at 3 and the two characters at 5 and 6 leave no
    // RunChar, but the letters keep their places in the source text.
    EXPECT_EQ(indexes, (std::vector<int>{0, 2, 4, 7}));
    // Text made up only of dropped characters gives no run at all, not a run without characters,
    // so callers have to accept an empty list.
    EXPECT_TRUE(ItemizeText(Styled(U"\u200B\uFEFF", sans), FontListFallback()).empty());
}

// Even levels read left to right and odd ones right to left. Latin letters or digits inside a
// level 1 stretch rise to 2, so "abc" under DirectionR2L is 2, not 0. With DirectionAuto each line
// finds its own base: after the Hebrew line, the line holding only "1" has no strong character and
// falls back to 0.
TEST(TextItemize, RunsTakeTheirEmbeddingLevels) {
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    // Each run as its text and level.
    struct Case {
        std::u32string text;
        int direction;
        std::vector<std::pair<std::string, int>> runs;
    } cases[] = {
        // A right-to-left paragraph: the number is a left-to-right run inside it.
        {U"\u0633\u0639\u0631 123", DirectionAuto, {{"\u0633\u0639\u0631 ", 1}, {"123", 2}}},
        // A left-to-right paragraph: the space after the Hebrew word goes with it, the number above it.
        {U"abc \u05E9\u05DC\u05D5\u05DD 12",
         DirectionAuto,
         {{"abc ", 0}, {"\u05E9\u05DC\u05D5\u05DD ", 1}, {"12", 2}}},
        // The fixed directions set the base level; upright vertical text has none.
        {U"abc", DirectionR2L, {{"abc", 2}}},
        {U"\u05E9\u05DC", DirectionL2R, {{"\u05E9\u05DC", 1}}},
        {U"\u05E9\u05DC 12", DirectionT2B, {{"\u05E9\u05DC 12", 0}}},
        // Every line is a paragraph; explicit embeddings count although they are dropped.
        {U"\u05E9\n1", DirectionAuto, {{"\u05E9", 1}, {"1", 0}}},
        {U"\u202Babc\u202C", DirectionAuto, {{"abc", 2}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, int>> got;
        for (const TextRun& run : ItemizeText(Styled(c.text, sans), FontListFallback(), c.direction))
            got.emplace_back(Utf32ToUtf8(RunCodes(run)), run.level);
        EXPECT_EQ(got, c.runs) << Utf32ToUtf8(c.text) << " direction " << c.direction;
    }
}

TEST(TextItemize, JoinersStayInTheRunOfTheirNeighbours) {
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    ICharFont* cjk = LayoutFont("NotoSansCJK-Regular.ttc");
    // Inside a word, after a line break (with the character after it) and in a font without them.
    struct Case {
        std::u32string text;
        ICharFont* font;
        std::vector<std::u32string> runs;
    } cases[] = {
        {U"\u0645\u06CC\u200C\u062E", sans, {U"\u0645\u06CC\u200C\u062E"}},
        {U"a\n\u200D\u0644", sans, {U"a", U"\u200D\u0644"}},
        {U"\u6F22\u200D\u5B57", cjk, {U"\u6F22\u200D\u5B57"}},
    };
    for (const Case& c : cases) {
        std::vector<std::u32string> got;
        for (const TextRun& run : ItemizeText(Styled(c.text, c.font), FontListFallback())) {
            got.push_back(RunCodes(run));
            // The joiner must not send the run to a fallback font. If it did, the letters beside
            // it would be shaped apart and could no longer join across it.
            EXPECT_EQ(run.font, c.font) << Utf32ToUtf8(c.text);
        }
        EXPECT_EQ(got, c.runs) << Utf32ToUtf8(c.text);
    }
}

TEST(TextItemize, ScriptsAndFallbackFontsCutRuns) {
    ICharFont* cjk = LayoutFont("NotoSansCJK-Regular.ttc");
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    // Latin then CJK in one font: two runs; the space goes with the letter before it.
    auto runs = ItemizeText(Styled(U"A \u6F22", cjk), FontListFallback());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(RunCodes(runs[0]), U"A ");
    EXPECT_EQ(runs[0].script, static_cast<uint32_t>(HB_SCRIPT_LATIN));
    EXPECT_EQ(runs[1].script, static_cast<uint32_t>(HB_SCRIPT_HAN));
    // Leading neutral characters take the script after them.
    runs = ItemizeText(Styled(U"1 \u6F22", cjk), FontListFallback());
    // The digit and the space have no script of their own, so they join the Han run instead of
    // forming one before it.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].script, static_cast<uint32_t>(HB_SCRIPT_HAN));
    // DejaVu has no ideographs: they fall back to the CJK face; the emoji comes from DejaVu's outline
    // because the colour face is not in the list.
    runs = ItemizeText(Styled(U"a\u6F22\U0001F600", sans), FontListFallback());
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].font, sans);
    // Searching backwards from position 0 makes this a test of how the name starts, so a regional
    // ending after "Noto Sans CJK" is accepted.
    EXPECT_EQ(runs[1].font->familyName.rfind("Noto Sans CJK", 0), 0u) << runs[1].font->familyName;
    EXPECT_EQ(runs[2].font->familyName, "DejaVu Sans");
}

TEST(TextShaping, ALoneSpaceHasItsOwnExtentAndNoOutline) {
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    for (int size : {64, 101, 200}) {
        const auto runs = ItemizeText(Styled(U" ", sans, size), FontListFallback());
        const ShapedRuns shaped = Shape(runs, DirectionAuto);
        ASSERT_EQ(shaped.size(), 1u);
        ASSERT_EQ(shaped[0]->glyphs.size(), 1u);
        const GlyphItem& space = *shaped[0]->glyphs[0];
        EXPECT_TRUE(space.commands.empty());
        // A space has no outline to measure, so its width comes from the font size: 0.45 of it,
        // rounded down. Size 64 gives 28.8 and so 28, size 101 gives 45.45 and so 45. The height
        // is 1 at each size.
        EXPECT_EQ(space.extent.x, std::floor(0.45f * static_cast<float>(size)));
        EXPECT_EQ(space.extent.y, 1.0f);
        EXPECT_EQ(space.bearing.x, 0.0f);
    }
}

// TrueType fonts store quadratic curves and CFF fonts cubic ones. Each case asks for the curve
// type its font uses and rules out the other, so a loader that converted one kind into the other
// would fail.
TEST(TextShaping, TrueTypeOutlinesAreConicAndCffOutlinesCubic) {
    struct Case {
        const char* file;
        std::u32string text;
        int want;
        int never;
    } cases[] = {
        {"DejaVuSans.ttf", U"O", Command::ConicTo, Command::CubicTo},
        {"NotoSansCJK-Regular.ttc", U"\u6F22", Command::CubicTo, Command::ConicTo},
    };
    for (const Case& c : cases) {
        const auto runs = ItemizeText(Styled(c.text, LayoutFont(c.file)), FontListFallback());
        const ShapedRuns shaped = Shape(runs, DirectionAuto);
        ASSERT_EQ(shaped.size(), 1u) << c.file;
        const GlyphItem& glyph = *shaped[0]->glyphs[0];
        EXPECT_EQ(glyph.commands.front()->type, Command::MoveTo) << c.file;
        EXPECT_TRUE(HasCommand(glyph, c.want)) << c.file;
        EXPECT_FALSE(HasCommand(glyph, c.never)) << c.file;
        // The extent has to be that of a visible letter, which an outline of the right command
        // types could still miss if it were scaled wrongly.
        EXPECT_GT(glyph.extent.x, 10.0f);
        EXPECT_GT(glyph.extent.y, 10.0f);
    }
}

TEST(TextOutline, ABitmapOnlyFaceGivesOneBadCharAndAZeroBox) {
    LayoutFontFolder();
    FreeTypeLibrary library;
    FT_Face face = library.OpenFace(kTerminus.path, 0);
    ASSERT_NE(face, nullptr) << "install " << kTerminus.package;
    // A face with bitmaps only cannot be scaled to a free size, so one of its fixed sizes is
    // selected by index.
    FT_Select_Size(face, 0);
    FreeTypeLoader loader(face);
    bool failed = false;
    // Failure is reported twice: through the flag, and as a single BadChar command in place of the
    // outline. The list is therefore not empty even when nothing could be loaded.
    const CommandList commands = loader.get(FT_Get_Char_Index(face, 'A'), failed);
    EXPECT_TRUE(failed);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]->type, Command::BadChar);
    EXPECT_EQ(loader.Extent(), (PointF{0, 0}));
    EXPECT_EQ(loader.Bearing(), (PointF{0, 0}));
    // The face is closed last because the loader was built on it.
    library.CloseFace(face);
}

TEST(TextOutline, CommandsMoveEveryPointAndCloneIndependently) {
    CmdCubicTo cubic({1, 2}, {3, 4}, {5, 6});
    // The first point (1, 2) becomes (0, 6) and the last (5, 6) becomes (4, 2). The middle one
    // becomes (2, 4), which the rotation below turns into (-4, 2).
    cubic.Reframe(-1, 2, 10);  // x - 1, 10 - (y + 2)
    EXPECT_EQ(cubic.points[0], (PointF{0, 6}));
    EXPECT_EQ(cubic.points[2], (PointF{4, 2}));
    cubic.Transform(AffineMatrix::Rotation(1.5707964));  // (x, y) -> (-y, x)
    EXPECT_NEAR(cubic.points[1].x, -4, 1e-5);
    EXPECT_NEAR(cubic.points[1].y, 2, 1e-5);
    auto copy = cubic.Clone();
    // The rotation left the last point at (-2, 4). On the copy the offset makes it (98, 4), and
    // MirrorY negates y, giving (98, -4).
    copy->Offset(100, 0);
    copy->MirrorY();
    const auto& copied = static_cast<const CmdCubicTo&>(*copy);
    EXPECT_NEAR(copied.points[2].x, 98, 1e-5);
    EXPECT_NEAR(copied.points[2].y, -4, 1e-5);
    // The original still has -2 here, so the clone holds points of its own and changing one leaves
    // the other alone.
    EXPECT_NEAR(cubic.points[2].x, -2, 1e-5);
    CmdConicTo conic({1, 1}, {2, 2});
    conic.Offset(1, 1);
    EXPECT_EQ(conic.points[1], (PointF{3, 3}));
    // Clone on a plain Command gives null, even for type MoveTo; the derived types do the copying.
    // Code that clones a list needs elements of those derived types.
    EXPECT_EQ(Command(Command::MoveTo).Clone(), nullptr);
    EXPECT_EQ(CmdBadChar().Clone()->type, Command::BadChar);
}

TEST(TextShaping, AFontFileDeletedAfterTheScanStillLaysOut) {
    TempFolder folder;
    folder.Add(kDejaVuSans, "Doomed.ttf", true);
    FontList list;
    list.Scan("en", {folder.path}, [](const ICharFont*) {});
    ASSERT_EQ(list.Fonts().size(), 1u);
    // The list owns the font and the test only borrows it. Removing the file afterwards leaves
    // this object in place, with a path that no longer opens.
    ICharFont* doomed = list.Fonts()[0].get();
    std::filesystem::remove(folder.path + "/Doomed.ttf");

    const auto layout = CreateTextLayout(Styled(U"Hi", doomed), DirectionAuto, AlignStart, 0, 0);
    ASSERT_EQ(layout->Glyphs().size(), 2u);
    for (const GlyphItem* glyph : layout->Glyphs()) {
        // Both characters still get a glyph, marked BadChar and with no advance, so the layout
        // keeps its glyph count and its line although nothing can be drawn.
        ASSERT_EQ(glyph->commands.size(), 1u);
        EXPECT_EQ(glyph->commands[0]->type, Command::BadChar);
        EXPECT_EQ(glyph->advance.x, 0.0f);
    }
    EXPECT_EQ(layout->Lines().size(), 1u);
}

TEST(TextShaping, MatchesHarfBuzzOwnShaping) {
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    ICharFont* cjk = LayoutFont("NotoSansCJK-Regular.ttc");
    const int size = 64;
    struct Case {
        std::u32string text;
        ICharFont* font;
    } cases[] = {
        {U"AVATAR Wave", sans},
        {U"\u6F22\u5B57\u3068\u304B\u306A", cjk},
        {U"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", sans},
        {U"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", sans},
        {U"Hello \u05E9\u05DC\u05D5\u05DD", sans},
        {U"\U0001F600", sans},
    };
    for (const Case& c : cases) {
        const std::string name = Utf32ToUtf8(c.text);
        const auto runs = ItemizeText(Styled(c.text, c.font, size), FontListFallback());
        const ShapedRuns shaped = Shape(runs, DirectionAuto);
        ASSERT_EQ(shaped.size(), runs.size()) << name;
        for (size_t r = 0; r < runs.size(); ++r) {
            // The reference uses the run's own font, not the one asked for, so a run that fell
            // back to another font is compared with the face it really uses.
            const Reference reference =
                ShapeWithHarfBuzz(*runs[r].font, RunCodes(runs[r]), size, HB_DIRECTION_INVALID);
            const auto& glyphs = shaped[r]->glyphs;
            ASSERT_EQ(glyphs.size(), reference.infos.size()) << name;
            for (size_t i = 0; i < glyphs.size(); ++i) {
                EXPECT_EQ(glyphs[i]->glyphId, reference.infos[i].codepoint) << name << " glyph " << i;
                // Both sides count clusters from the start of the run, because the reference was
                // given the codes of this run alone.
                EXPECT_EQ(glyphs[i]->cluster, reference.infos[i].cluster) << name << " glyph " << i;
                // The tolerance is one HarfBuzz unit, a 64th of a pixel.
                EXPECT_NEAR(glyphs[i]->advance.x, reference.positions[i].x_advance / 64.0, 1.0 / 64) << name;
                EXPECT_NEAR(glyphs[i]->offset.y, reference.positions[i].y_offset / 64.0, 1.0 / 64) << name;
            }
        }
    }

    // One-line layouts: every glyph's left edge sits at the summed advances plus offset and bearing.
    for (size_t k : {0u, 2u, 3u}) {
        const Case& c = cases[k];
        const auto layout = CreateTextLayout(Styled(c.text, c.font, size), DirectionAuto, AlignStart, 0, 0);
        const auto runs = ItemizeText(Styled(c.text, c.font, size), FontListFallback());
        // These three cases, the Latin, Hebrew and Arabic ones, form one run each. The reference
        // covers a single run, so with more of them the indexes below would not line up.
        ASSERT_EQ(runs.size(), 1u);
        const Reference reference =
            ShapeWithHarfBuzz(*runs[0].font, RunCodes(runs[0]), size, HB_DIRECTION_INVALID);
        double pen = 0;
        // HarfBuzz returns right-to-left glyphs in visual order, from the left, so the same pen
        // moving right also serves the Hebrew and Arabic lines.
        for (size_t i = 0; i < layout->Glyphs().size(); ++i) {
            const GlyphItem& glyph = *layout->Glyphs()[i];
            const double expected = pen + reference.positions[i].x_offset / 64.0 + glyph.bearing.x;
            // A whole pixel is allowed here, unlike the 64th allowed for the advances above.
            EXPECT_NEAR(glyph.position.x + glyph.box.x, expected, 1.0)
                << Utf32ToUtf8(c.text) << " glyph " << i;
            pen += reference.positions[i].x_advance / 64.0;
        }
    }
}

TEST(TextShaping, ArabicTakesJoiningFormsAndHebrewLaysOutRightToLeft) {
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    const std::u32string arabic = U"\u0645\u0631\u062D\u0628\u0627";
    const auto runs = ItemizeText(Styled(arabic, sans), FontListFallback());
    const ShapedRuns shaped = Shape(runs, DirectionAuto);
    ASSERT_EQ(shaped.size(), 1u);
    EXPECT_EQ(shaped[0]->direction, DirectionR2L);
    FreeTypeLibrary library;
    FT_Face face = library.OpenFace(sans->path, 0);
    ASSERT_NE(face, nullptr);
    // Counts glyphs that differ from the one the font's character map gives for the bare letter. A
    // letter that took a joining form has another id, so unshaped text would count 0.
    int joined = 0;
    for (const auto& glyph : shaped[0]->glyphs)
        joined += glyph->glyphId != FT_Get_Char_Index(face, glyph->code);
    library.CloseFace(face);
    EXPECT_GE(joined, 3);

    const auto layout =
        CreateTextLayout(Styled(U"\u05E9\u05DC\u05D5\u05DD", sans), DirectionAuto, AlignStart, 0, 0);
    // The class of the layout shows which one was chosen: Hebrew alone gives the right-to-left
    // layout, Latin alone the left-to-right one, and a mix of both the default one.
    EXPECT_NE(dynamic_cast<TextLayoutR2L*>(layout.get()), nullptr);
    // The glyph of the first letter has to lie further right than all the others. The very low
    // start value lets the first other glyph set the maximum.
    float firstLeft = 0, otherMax = -1e9f;
    for (const GlyphItem* glyph : layout->Glyphs()) {
        const float left = glyph->position.x + glyph->box.x;
        if (glyph->textIndex == 0) {
            firstLeft = left;
        } else {
            otherMax = std::max(otherMax, left);
        }
    }
    EXPECT_GT(firstLeft, otherMax);
    EXPECT_NE(dynamic_cast<TextLayoutL2R*>(
                  CreateTextLayout(Styled(U"Latin", sans), DirectionAuto, AlignStart, 0, 0).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<TextLayoutDefault*>(
                  CreateTextLayout(Styled(U"Hi \u05E9\u05DC", sans), DirectionAuto, AlignStart, 0, 0).get()),
              nullptr);
}

TEST(TextShaping, UprightVerticalTextStepsDownByHarfBuzzVerticalAdvances) {
    ICharFont* cjk = LayoutFont("NotoSansCJK-Regular.ttc");
    const int size = 64;
    // One script, hence one run: fragments of a column are stacked by their measured heights.
    const std::u32string text = U"\u6F22\u5B57\u6587\u5316";
    const auto layout = CreateTextLayout(Styled(text, cjk, size), DirectionT2B, AlignStart, 0, 0);
    const Reference reference = ShapeWithHarfBuzz(*cjk, text, size, HB_DIRECTION_TTB);
    ASSERT_EQ(layout->Glyphs().size(), reference.infos.size());
    // Starts at 1 because each step is measured from the glyph before, using that glyph's advance.
    for (size_t i = 1; i < reference.infos.size(); ++i) {
        const GlyphItem& previous = *layout->Glyphs()[i - 1];
        const GlyphItem& glyph = *layout->Glyphs()[i];
        // Top edges differ by the advance, corrected by the two glyphs' own offsets and bearings.
        const double step = (glyph.position.y + glyph.box.y + glyph.offset.y + glyph.bearing.y) -
                            (previous.position.y + previous.box.y + previous.offset.y + previous.bearing.y);
        // HarfBuzz's y axis points up, so advances down a column are negative: -4096 units means a
        // step of 64 pixels down, hence the minus sign.
        EXPECT_NEAR(step, -reference.positions[i - 1].y_advance / 64.0, 1.0) << i;
        // Makes sure the column really moves down, as two glyphs on one spot would also match an
        // advance of zero.
        EXPECT_GT(-reference.positions[i - 1].y_advance, 0);
    }
}

TEST(TextShaping, JoinersShapeAsHbShapeDoes) {
    TempFolder folder;
    // The Devanagari font goes into a folder and list of its own, apart from the fonts LayoutFont
    // hands out.
    folder.Add(kLohitDevanagari);
    FontList devanagari;
    devanagari.Scan("en", {folder.path}, [](const ICharFont*) {});
    ASSERT_EQ(devanagari.Fonts().size(), 1u);
    ICharFont* lohit = devanagari.Fonts()[0].get();
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    const struct Case {
        std::u32string text;
        ICharFont* font;
    } cases[] = {
        // Persian: the non-joiner keeps the letters before it apart from those after it.
        {U"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645", sans},
        // Devanagari: the joiner asks for half KA before SSA, the non-joiner for a visible virama.
        {U"\u0915\u094D\u200D\u0937", lohit},
        {U"\u0915\u094D\u200C\u0937", lohit},
        // Arabic: a joiner after a lone LAM gives its initial form, one before it the final form.
        {U"\u0644\u200D", sans},
        {U"\u200D\u0644", sans},
    };
    for (const Case& c : cases) {
        const std::string name = Utf32ToUtf8(c.text);
        const auto layout = CreateTextLayout(Styled(c.text, c.font, 64), DirectionAuto, AlignStart, 0, 0);
        std::vector<uint32_t> ours;
        for (const GlyphItem* glyph : layout->Glyphs()) ours.push_back(glyph->glyphId);
        // Only glyph ids are compared, in visual order. They do not depend on the size, so the
        // program needs none.
        const std::vector<uint32_t> reference = HbShapeIds(c.font->path, c.text);
        EXPECT_EQ(ours, reference) << name;
        // The joiner matters here: without it HarfBuzz gives other glyphs.
        std::u32string without;
        for (char32_t code : c.text) {
            if (code != 0x200C && code != 0x200D) without.push_back(code);
        }
        // Guards the case itself: if the joiner changed nothing, the comparison above would also
        // pass for a layout that ignored it.
        EXPECT_NE(reference, HbShapeIds(c.font->path, without)) << name;
    }

    // Joiners draw nothing and keep counting in the text index.
    const auto latin =
        CreateTextLayout(Styled(U"a\u200Db\u200Cc", sans, 64), DirectionAuto, AlignStart, 10, 0);
    ASSERT_EQ(latin->Glyphs().size(), 3u);
    // The joiners hold places 1 and 3 of the text, so b has index 2 and c index 4 although they
    // are glyphs 1 and 2.
    EXPECT_EQ(latin->Glyphs()[1]->textIndex, 2);
    EXPECT_EQ(latin->Glyphs()[2]->textIndex, 4);
    // Text of nothing but joiners leaves no line behind, so code that reads the first line has to
    // check for an empty list.
    EXPECT_TRUE(
        CreateTextLayout(Styled(U"\u200D\u200C", sans), DirectionAuto, AlignStart, 0, 0)->Lines().empty());
}
