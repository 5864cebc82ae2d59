#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/base/text/layout/GlyphPainting.h"
#include "tests/base/text/layout/LayoutTestSupport.h"
#include "src/base/text/TextDirection.h"
#include "src/base/text/TextLayout.h"
#include "src/base/text/TextLayoutHorizontal.h"
#include "src/base/text/TextLayoutVertical.h"

using namespace brevanti;
using namespace texttest;

namespace {

// A glyph standing on the baseline: w wide, h high, advancing by w, with an outline.
std::unique_ptr<GlyphItem> Glyph(float w, uint32_t code = 'a', int size = 100, bool bold = false,
                                 bool underline = false, float h = 50) {
    auto glyph = std::make_unique<GlyphItem>();
    glyph->code = code;
    glyph->size = size;
    glyph->bold = bold;
    glyph->underline = underline;
    glyph->extent = {w, h};
    glyph->bearing = {0, h};
    glyph->advance = {w, 0};
    if (code != 32) glyph->commands.push_back(std::make_unique<CmdMoveTo>(PointF{0, 0}));
    return glyph;
}

std::unique_ptr<ShapedRun> MakeRun(std::vector<std::unique_ptr<GlyphItem>> glyphs, bool startsLine = false,
                                   int direction = DirectionL2R, uint8_t level = 0) {
    auto run = std::make_unique<ShapedRun>();
    run->glyphs = std::move(glyphs);
    run->startsLine = startsLine;
    run->direction = direction;
    run->level = level;
    return run;
}

template <typename... G>
std::vector<std::unique_ptr<GlyphItem>> Glyphs(G... glyphs) {
    std::vector<std::unique_ptr<GlyphItem>> out;
    (out.push_back(std::move(glyphs)), ...);
    return out;
}

float Left(const GlyphItem& glyph) {
    return glyph.position.x + glyph.box.x;
}

float Top(const GlyphItem& glyph) {
    return glyph.position.y + glyph.box.y;
}

// Two runs of text, one after the other (each keeps its own font and size).
StyledText Concat(StyledText a, const StyledText& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(TextLayout, LinesFollowTheLineBreaks) {
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    struct Case {
        std::u32string text;
        int direction;
        std::vector<bool> empty;
    } cases[] = {
        {U"A\nB", DirectionL2R, {false, false}},
        {U"A\n\nB", DirectionL2R, {false, true, false}},
        {U"\nA", DirectionL2R, {true, false}},
        {U"A\n", DirectionL2R, {false}},
        {U"ab\r\ncd", DirectionL2R, {false, true, false}},
        {U"\n\n", DirectionL2R, {true, true}},
        {U" ", DirectionL2R, {true}},
        {U"A\n\nB", DirectionT2B, {false, true, false}},
        {U"\n\n", DirectionT2B, {true, true}},
    };
    for (const Case& c : cases) {
        const std::string name = Utf32ToUtf8(c.text) + " direction " + std::to_string(c.direction);
        const auto layout = CreateTextLayout(Styled(c.text, sans), c.direction, AlignStart, 0, 0);
        ASSERT_EQ(layout->Lines().size(), c.empty.size()) << name;
        const bool vertical = IsVerticalDirection(c.direction);
        const bool allEmpty = std::all_of(c.empty.begin(), c.empty.end(), [](bool e) { return e; });
        for (size_t i = 0; i < c.empty.size(); ++i) {
            const TextLine& line = *layout->Lines()[i];
            EXPECT_EQ(line.isEmpty, c.empty[i]) << name << " line " << i;
            if (!line.isEmpty) continue;
            const float cross = vertical ? line.width : line.height;
            // An empty line takes the extent of the nearest full line before it, else of the next after.
            const TextLine* model = nullptr;
            for (size_t j = i; j-- > 0 && !model;) {
                if (!layout->Lines()[j]->isEmpty) model = layout->Lines()[j].get();
            }
            for (size_t j = i + 1; j < c.empty.size() && !model; ++j) {
                if (!layout->Lines()[j]->isEmpty) model = layout->Lines()[j].get();
            }
            if (allEmpty) {
                EXPECT_EQ(cross, 200.0f) << name;
            } else {
                ASSERT_NE(model, nullptr);
                EXPECT_EQ(cross, vertical ? model->width : model->height) << name;
            }
            EXPECT_EQ(vertical ? line.height : line.width, 0.0f) << name;
        }
    }
    // Only invisible characters: nothing to lay out, an empty box.
    const auto nothing = CreateTextLayout(Styled(U"\u200B\uFEFF", sans), DirectionAuto, AlignStart, 0, 10);
    EXPECT_TRUE(nothing->Lines().empty());
    EXPECT_EQ(nothing->Size(), (PointF{0, 0}));
    // Two lines are stacked: the second starts below the whole first line (a line of the face,
    // 2384 / 2048 em for DejaVu Sans, lower, since both lines' ink starts at the cap height).
    const auto two = CreateTextLayout(Styled(U"A\nB", sans), DirectionAuto, AlignStart, 0, 0);
    const GlyphItem& b = *two->Glyphs()[1];
    EXPECT_GE(b.origin.y, std::trunc(two->Lines()[0]->height));
    EXPECT_NEAR(b.origin.y, 64.0 * 2384 / 2048, 1.0);
}

TEST(TextLayout, BaselinesStandALineOfTheFaceApartWhateverTheInk) {
    // DejaVu Sans: ascender 1901, descender 483, no line gap, in 2048 units to the em.
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    struct Case {
        const char* name;
        StyledText text;
        std::vector<double> baselines;  // of each full line, from the first one's
    } cases[] = {
        {"capitals and descenders", Styled(U"Hxg\nHxg", sans), {0, 64.0 * 2384 / 2048}},
        {"x-height only", Styled(U"ace\nace", sans), {0, 64.0 * 2384 / 2048}},
        {"descender over x-height",
         Styled(U"gy\nxa\nHg", sans),
         {0, 64.0 * 2384 / 2048, 2 * 64.0 * 2384 / 2048}},
        {"an empty line between", Styled(U"Hx\n\nHx", sans), {0, 2 * 64.0 * 2384 / 2048}},
        // The small line's descender and the large one's ascender.
        {"sizes",
         Concat(Styled(U"Hx\n", sans, 40), Styled(U"Hx", sans, 80)),
         {0, (40.0 * 483 + 80.0 * 1901) / 2048}},
    };
    for (const Case& c : cases) {
        const auto layout = CreateTextLayout(c.text, DirectionAuto, AlignStart, 0, 0);
        std::vector<double> baselines;
        for (const auto& line : layout->Lines()) {
            if (line->isEmpty) continue;
            const GlyphItem& first = *line->fragments.at(0)->glyphs.at(0);
            baselines.push_back(Top(first) + first.bearing.y);
        }
        ASSERT_EQ(baselines.size(), c.baselines.size()) << c.name;
        for (size_t i = 1; i < baselines.size(); ++i)
            EXPECT_NEAR(baselines[i] - baselines[0], c.baselines[i], 1.0) << c.name << " line " << i;
        // The frame runs from the first line's ink to the last one's, two pixels beyond.
        const auto& last = *layout->Lines().back();
        EXPECT_NEAR(
            layout->Size().y,
            baselines.back() - baselines.front() + layout->Lines().front()->maxAscent + last.maxDescent + 4,
            1.5)
            << c.name;
    }
}

TEST(TextLayout, ArrangementOfHandMadeRuns) {
    struct Expect {
        size_t glyph;
        float left;
        float top;
    };
    struct Case {
        const char* name;
        std::function<ShapedRuns()> runs;
        int alignment, charSpacing, lineSpacing;
        std::vector<Expect> glyphs;
        std::vector<float> lineX;
        PointF size;
    };
    const std::vector<Case> cases = {
        {"centre",
         [] {
             ShapedRuns r;
             r.push_back(MakeRun(Glyphs(Glyph(100))));
             r.push_back(MakeRun(Glyphs(Glyph(60)), true));
             return r;
         },
         AlignCentre,
         0,
         0,
         {{0, 0, 2}, {1, 20, 56}},
         {0, 20},
         {100, 108}},
        {"end",
         [] {
             ShapedRuns r;
             r.push_back(MakeRun(Glyphs(Glyph(100))));
             r.push_back(MakeRun(Glyphs(Glyph(60)), true));
             return r;
         },
         AlignEnd,
         0,
         10,
         {{0, 0, 2}, {1, 40, 66}},
         {0, 40},
         {100, 118}},
        {"char spacing",
         [] {
             ShapedRuns r;
             r.push_back(MakeRun(Glyphs(Glyph(10), Glyph(10), Glyph(10))));
             return r;
         },
         AlignStart,
         5,
         0,
         {{0, 0, 2}, {1, 15, 2}, {2, 30, 2}},
         {0},
         {40, 54}},
        {"bold extra",
         [] {
             ShapedRuns r;
             r.push_back(MakeRun(Glyphs(Glyph(10, 'a', 100, true), Glyph(10), Glyph(10))));
             return r;
         },
         AlignStart,
         0,
         0,
         {{0, 2, 2}, {1, 14, 2}, {2, 24, 2}},
         {0},
         {34, 58}},
        {"space carry within a line",
         [] {
             ShapedRuns r;
             r.push_back(MakeRun(Glyphs(Glyph(10), Glyph(5, 32))));
             r.push_back(MakeRun(Glyphs(Glyph(20))));
             return r;
         },
         AlignStart,
         0,
         0,
         {{2, 27, 2}},
         {0},
         {47, 54}},
        {"space carry across a line end",
         [] {
             ShapedRuns r;
             r.push_back(MakeRun(Glyphs(Glyph(10), Glyph(5, 32))));
             r.push_back(MakeRun(Glyphs(Glyph(20)), true));
             return r;
         },
         AlignStart,
         0,
         0,
         {{2, 12, 56}},
         {0, 0},
         {32, 108}},
        {"underline",
         [] {
             ShapedRuns r;
             r.push_back(MakeRun(Glyphs(Glyph(10, 'a', 200, false, true))));
             r.push_back(MakeRun(Glyphs(Glyph(10)), true));
             return r;
         },
         AlignStart,
         0,
         10,
         {{0, 0, 2}, {1, 0, 73}},
         {0, 0},
         {10, 54 + 10 + 7 + 54}},
    };
    for (const Case& c : cases) {
        ShapedRuns runs = c.runs();
        const auto layout = LayOutShapedRuns(runs, DirectionL2R, c.alignment, c.charSpacing, c.lineSpacing);
        for (const Expect& e : c.glyphs) {
            ASSERT_LT(e.glyph, layout->Glyphs().size()) << c.name;
            EXPECT_FLOAT_EQ(Left(*layout->Glyphs()[e.glyph]), e.left) << c.name << " glyph " << e.glyph;
            EXPECT_FLOAT_EQ(Top(*layout->Glyphs()[e.glyph]), e.top) << c.name << " glyph " << e.glyph;
        }
        const auto boxes = layout->LineBoxes();
        ASSERT_EQ(boxes.size(), c.lineX.size()) << c.name;
        for (size_t i = 0; i < boxes.size(); ++i)
            EXPECT_FLOAT_EQ(boxes[i].rect.x, c.lineX[i]) << c.name << " line " << i;
        EXPECT_FLOAT_EQ(layout->Size().x, c.size.x) << c.name;
        EXPECT_FLOAT_EQ(layout->Size().y, c.size.y) << c.name;
    }
}

TEST(TextLayout, UnderlineThicknessAndRefresh) {
    ShapedRuns runs;
    runs.push_back(MakeRun(Glyphs(Glyph(10, 'a', 200), Glyph(10, 'a', 100))));
    const auto layout = LayOutShapedRuns(runs, DirectionL2R, AlignStart, 0, 0);
    EXPECT_EQ(layout->LineBoxes()[0].underlineThickness, 0.0f);
    // The thickness follows the largest glyph of the line, underlined or not.
    layout->Glyphs()[1]->setUnderline(true);
    layout->RefreshUnderlines();
    EXPECT_EQ(layout->LineBoxes()[0].underlineThickness, 7.0f);
    EXPECT_FLOAT_EQ(layout->Size().y, 54 + 7);
}

TEST(TextLayout, SetArrangementOnlyActsOnChanges) {
    ShapedRuns runs;
    runs.push_back(MakeRun(Glyphs(Glyph(100))));
    runs.push_back(MakeRun(Glyphs(Glyph(60)), true));
    const auto layout = LayOutShapedRuns(runs, DirectionL2R, AlignStart, 0, 0);
    EXPECT_FALSE(layout->SetArrangement(AlignStart, 0, 0));
    EXPECT_TRUE(layout->SetArrangement(AlignCentre, 0, 0));
    EXPECT_EQ(layout->Alignment(), AlignCentre);
    EXPECT_FLOAT_EQ(layout->LineBoxes()[1].rect.x, 20);
    EXPECT_TRUE(layout->SetArrangement(AlignCentre, 0, 12));
    EXPECT_EQ(layout->LineSpacing(), 12);
    EXPECT_FLOAT_EQ(layout->LineBoxes()[1].rect.y, 54 + 12);
    EXPECT_FLOAT_EQ(Left(*layout->Glyphs()[1]), 20);
}

TEST(TextLayout, SidewaysRunsTurnAndBottomToTopReverses) {
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    const StyledText text = Styled(U"AB", sans);
    const auto flat = CreateTextLayout(text, DirectionL2R, AlignStart, 0, 0);
    const auto turned = CreateTextLayout(text, DirectionT2BSideways, AlignStart, 0, 0);
    ASSERT_NE(dynamic_cast<TextLayoutT2B*>(turned.get()), nullptr);
    ASSERT_EQ(turned->Lines().size(), 1u);
    const LineFrag& fragment = *turned->Lines()[0]->fragments.at(0);
    EXPECT_NE(dynamic_cast<const LineFrag_VFake*>(&fragment), nullptr);
    EXPECT_EQ(fragment.direction, DirectionT2BSideways);
    ASSERT_EQ(turned->Glyphs().size(), flat->Glyphs().size());
    for (size_t i = 0; i < flat->Glyphs().size(); ++i) {
        EXPECT_EQ(turned->Glyphs()[i]->box.w, flat->Glyphs()[i]->box.h);
        EXPECT_EQ(turned->Glyphs()[i]->box.h, flat->Glyphs()[i]->box.w);
    }
    // The run reads downwards: B below A.
    EXPECT_GT(Top(*turned->Glyphs()[1]), Top(*turned->Glyphs()[0]));
    EXPECT_GT(turned->Size().y, turned->Size().x);
    // Upright vertical text keeps its glyphs' shape.
    const auto upright = CreateTextLayout(text, DirectionT2B, AlignStart, 0, 0);
    EXPECT_EQ(upright->Glyphs()[0]->box.w, flat->Glyphs()[0]->box.w);

    const auto reversed = CreateTextLayout(Styled(U"AB\u6F22", LayoutFont("NotoSansCJK-Regular.ttc")),
                                           DirectionB2T, AlignStart, 0, 0);
    ASSERT_NE(dynamic_cast<TextLayoutB2T*>(reversed.get()), nullptr);
    const auto& fragments = reversed->Lines()[0]->fragments;
    ASSERT_EQ(fragments.size(), 2u);
    EXPECT_EQ(fragments[0]->glyphs[0]->textIndex, 2);
    EXPECT_LT(fragments[1]->glyphs[0]->textIndex, 2);
}

TEST(TextLayout, VerticalColumnsRunRightToLeft) {
    ICharFont* cjk = LayoutFont("NotoSansCJK-Regular.ttc");
    const auto layout = CreateTextLayout(Styled(U"\u6F22\n\u5B57", cjk), DirectionT2B, AlignStart, 0, 8);
    ASSERT_EQ(layout->Lines().size(), 2u);
    // The first line is the rightmost column.
    EXPECT_GT(Left(*layout->Glyphs()[0]), Left(*layout->Glyphs()[1]));
    // The columns stand a line of the face apart (more than their boxes) plus the line spacing;
    // the frame runs from the left column's box to the right one's.
    const auto boxes = layout->LineBoxes();
    EXPECT_FLOAT_EQ(boxes[1].rect.x, 0);
    EXPECT_GT(boxes[0].rect.x, boxes[1].rect.w + 8);
    EXPECT_FLOAT_EQ(layout->Size().x, boxes[0].rect.x + boxes[0].rect.w);
}

TEST(TextLayout, ColumnsStandALineOfTheFaceApartWhateverTheInk) {
    // Noto Sans CJK: ascender 1160, descender 288, no line gap, in 1000 units to the em (its
    // vertical header's 500 either side of the centre line would be one em). DejaVu Sans:
    // ascender 1901, descender 483, no line gap, in 2048 units.
    ICharFont* cjk = LayoutFont("NotoSansCJK-Regular.ttc");
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    const double cjkLine = 64.0 * 1448 / 1000, sansLine = 64.0 * 2384 / 2048;
    struct Case {
        const char* name;
        StyledText text;
        int direction;
        int lineSpacing;
        std::vector<double> offsets;  // of each full column's first glyph, leftwards from the first one's
    } cases[] = {
        {"upright",
         Styled(U"\u6F22\u5B57\n\u6F22\u5B57\n\u6F22\u5B57", cjk),
         DirectionT2B,
         0,
         {0, cjkLine, 2 * cjkLine}},
        {"bottom to top", Styled(U"\u6F22\u5B57\n\u6F22\u5B57", cjk), DirectionB2T, 0, {0, cjkLine}},
        {"an empty column between", Styled(U"\u6F22\n\n\u6F22", cjk), DirectionT2B, 0, {0, 2 * cjkLine}},
        {"upright, line spacing", Styled(U"\u6F22\n\u6F22", cjk), DirectionT2B, 30, {0, cjkLine + 30}},
        {"sideways", Styled(U"Hxg\nHxg", sans), DirectionT2BSideways, 0, {0, sansLine}},
        {"sideways, x-height only", Styled(U"ace\nace", sans), DirectionT2BSideways, 0, {0, sansLine}},
        // The right (upper) line's descender and the left one's ascender; "H" stands on the
        // baseline of a line without descenders.
        {"sideways sizes",
         Concat(Styled(U"Hx\n", sans, 40), Styled(U"Hx", sans, 80)),
         DirectionT2BSideways,
         0,
         {0, (40.0 * 483 + 80.0 * 1901) / 2048}},
    };
    for (const Case& c : cases) {
        const auto layout = CreateTextLayout(c.text, c.direction, AlignStart, 0, c.lineSpacing);
        std::vector<double> offsets, columns;
        for (size_t k = 0; k < layout->Lines().size(); ++k) {
            const TextLine& line = *layout->Lines()[k];
            if (line.isEmpty) continue;
            offsets.push_back(Left(*layout->Glyphs().at(0)) - Left(*line.fragments.at(0)->glyphs.at(0)));
            columns.push_back(static_cast<double>(k));
        }
        ASSERT_EQ(offsets.size(), c.offsets.size()) << c.name;
        // Columns stand at whole pixels: each one may lose up to a pixel.
        for (size_t i = 1; i < offsets.size(); ++i)
            EXPECT_NEAR(offsets[i], c.offsets[i], columns[i]) << c.name << " column " << columns[i];
    }
}

// Marks reach beyond the face's line: two sideways columns keep their outlines 2 pixels apart.
TEST(TextLayout, ColumnsInkKeepsTwoPixelsApart) {
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    const auto layout =
        CreateTextLayout(Styled(U"xg\u0323\u0323\u0323\u0323\nH\u0308\u0308\u0308\u0308x", sans, 40),
                         DirectionT2BSideways, AlignStart, 0, 0);
    ASSERT_EQ(layout->Lines().size(), 2u);
    // The outlines' horizontal reach, column by column, as they are drawn.
    std::vector<QRectF> ink(2);
    size_t next = 0;
    for (size_t k = 0; k < 2; ++k) {
        for (int n = 0; n < layout->Lines()[k]->glyphCount; ++n, ++next) {
            const GlyphItem& glyph = *layout->Glyphs().at(next);
            ink[k] |= GlyphPath(glyph).boundingRect().translated(Left(glyph), Top(glyph));
        }
    }
    // The face's line alone would bring the left column's marks within a pixel of the right one's.
    EXPECT_GE(ink[0].left() - ink[1].right(), 2.0 - 1e-3);
}

// Rule L2 of the bidirectional algorithm over hand-made runs: from the highest level down to the
// lowest odd one, every stretch of runs at that level or above is reversed. Each run is one glyph
// whose code names it; a right-to-left layout takes every level as at least 1.
TEST(TextLayout, FragmentsTakeTheVisualOrderOfTheirLevels) {
    struct Case {
        int direction;
        std::vector<uint8_t> levels;
        std::u32string visual;
    } cases[] = {
        {DirectionL2R, {0, 0, 0}, U"abc"},
        {DirectionL2R, {0, 1, 1, 0}, U"acbd"},
        {DirectionL2R, {1, 1, 2, 2, 1}, U"ecdba"},
        {DirectionL2R, {0, 2, 2, 0}, U"abcd"},
        {DirectionL2R, {0, 1, 2, 1, 0, 3}, U"adcbef"},
        {DirectionR2L, {0, 0, 0}, U"cba"},
        {DirectionR2L, {1, 2, 2}, U"bca"},
        {DirectionAuto, {2, 1}, U"ba"},
    };
    for (const Case& c : cases) {
        ShapedRuns runs;
        for (size_t i = 0; i < c.levels.size(); ++i) {
            const int direction = c.levels[i] % 2 ? DirectionR2L : DirectionL2R;
            runs.push_back(
                MakeRun(Glyphs(Glyph(10, U'a' + static_cast<uint32_t>(i))), false, direction, c.levels[i]));
        }
        const auto layout = LayOutShapedRuns(runs, c.direction, AlignStart, 0, 0);
        std::u32string visual;
        float previous = -1;
        for (const GlyphItem* glyph : layout->Glyphs()) {
            visual.push_back(static_cast<char32_t>(glyph->code));
            EXPECT_GT(Left(*glyph), previous);
            previous = Left(*glyph);
        }
        EXPECT_EQ(Utf32ToUtf8(visual), Utf32ToUtf8(c.visual)) << "direction " << c.direction;
    }
}

// Where two runs meet on a line: runs of one face and size (cut apart by script or level) go on
// from each other's pen as one run would, a space at the cut included; a change of face or size
// joins them at the first run's ink edge.
TEST(TextLayout, RunsOfOneFaceAndSizeShareThePen) {
    ICharFont* sans = LayoutFont("DejaVuSans.ttf");
    ICharFont* serif = LayoutFont("DejaVuSerif.ttf");
    const struct Case {
        const char* name;
        std::u32string first;
        ICharFont* font;
        int size;
        bool sharesPen;
    } cases[] = {
        {"script", U"ab", sans, 48, true},
        {"script after a space", U"ab ", sans, 48, true},
        {"face", U"ab", serif, 48, false},
        {"size", U"ab", sans, 36, false},
    };
    for (const Case& c : cases) {
        StyledText text = Styled(c.first + U"\u03B1\u03B2", sans, 48);
        for (size_t i = c.first.size(); i < text.size(); ++i) {
            text[i].font = c.font;
            text[i].size = c.size;
        }
        const auto layout = CreateTextLayout(text, DirectionL2R, AlignStart, 0, 0);
        ASSERT_EQ(layout->Lines().size(), 1u) << c.name;
        const auto& fragments = layout->Lines()[0]->fragments;
        ASSERT_EQ(fragments.size(), 2u) << c.name;
        const auto pen = [](const GlyphItem& glyph) {
            return glyph.position.x + glyph.box.x - glyph.bearing.x - glyph.offset.x;
        };
        float penEnd = 0, inkRight = 0;
        for (const auto& glyph : fragments[0]->glyphs) {
            penEnd = pen(*glyph) + glyph->advance.x;
            inkRight = std::max(inkRight, Left(*glyph) + glyph->box.w);
        }
        EXPECT_NEAR(pen(*fragments[1]->glyphs.front()), c.sharesPen ? penEnd : inkRight, 0.01f) << c.name;
        // The line ends at the second run's ink edge.
        float lineEnd = 0;
        for (const auto& glyph : fragments[1]->glyphs)
            lineEnd = std::max(lineEnd, Left(*glyph) + glyph->box.w);
        EXPECT_NEAR(layout->Lines()[0]->width, lineEnd, 0.01f) << c.name;
    }
}
