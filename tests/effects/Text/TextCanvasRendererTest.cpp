// The canvas renderer over real fonts: when it keeps or rebuilds its layout, italic skews,
// underline splits, gradient lines and aspect fitting.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/base/text/layout/LayoutTestSupport.h"
#include "src/effects/textrender/TextCanvasRenderer.h"
#include "src/effects/textrender/TextCharRecord.h"
#include "src/effects/textrender/TextPaintUtils.h"

using namespace texttest;

namespace {

// Brings a renderer up to date in a fixed order, with Update() last, after position, sizes, text
// and transforms are in place. Calling it again on the same renderer is how the tests see whether
// the layout is kept or rebuilt.
void Prepare(TextCanvasRenderer& renderer, const brevanti::StyledText& text, int direction = 1) {
    renderer.SetPosition(0.5f, 0.5f);
    renderer.SetSizes(QSizeF(1920, 1080), QSizeF(1920, 1080), QSizeF(1920, 1080));
    renderer.SetText(text, direction, 0, 0, 0);
    renderer.UpdateTransforms();
    renderer.Update();
}

}  // namespace

// Changes colour, then size, then direction on one renderer. Only the last two may build a new
// layout.
TEST(TextCanvasRenderer, ColourChangeKeepsLayoutAndSplitsUnderlineAtMidpoint) {
    auto* font = LayoutFont("DejaVuSans.ttf");
    ASSERT_NE(font, nullptr);
    auto text = Styled(U"ABCD", font, 64);
    for (auto& c : text) c.underline = true;
    TextCanvasRenderer renderer;
    Prepare(renderer, text);
    ASSERT_FALSE(renderer.IsEmpty());
    ASSERT_EQ(renderer.Underlines().size(), 1u);
    ASSERT_EQ(renderer.Underlines()[0].segments.size(), 1u);
    // Both the address and the build count are kept, because a rebuilt layout could happen to land
    // at the same address.
    const auto* layout = renderer.Layout();
    const int builds = renderer.LayoutBuilds();
    // Clears the flag left by the first run, so the later check reflects only the colour change.
    renderer.SetPathsChanged(false);

    text[2].color = 0xFFFF0000;
    Prepare(renderer, text);
    EXPECT_EQ(renderer.Layout(), layout);
    EXPECT_EQ(renderer.LayoutBuilds(), builds);
    EXPECT_FALSE(renderer.PathsChanged());  // a colour needs no new paths
    EXPECT_EQ(renderer.GlyphPaths()[2].color, 0xFFFF0000u);
    const auto& segments = renderer.Underlines()[0].segments;
    // The recoloured third letter cuts the single line into three: "AB", "C" and "D".
    ASSERT_EQ(segments.size(), 3u);
    const auto& g = renderer.GlyphPaths();
    const double left = renderer.TextRect().left();
    // A cut lies halfway between the right edge of one glyph and the left edge of the next: edges
    // at 100 and 104 would give 102. Glyph rectangles are relative to the text rectangle, so its
    // left side is added.
    EXPECT_NEAR(segments[0].x2, left + (g[1].rectX + g[1].rectW + g[2].rectX) / 2.0, 1e-3);
    EXPECT_EQ(segments[1].color, 0xFFFF0000u);
    EXPECT_NEAR(segments[1].x2, left + (g[2].rectX + g[2].rectW + g[3].rectX) / 2.0, 1e-3);

    // A new size alters the glyph measurements and costs one build. Direction 4 with the same text
    // costs another, hence builds + 2.
    text[1].size = 80;
    Prepare(renderer, text);
    EXPECT_EQ(renderer.LayoutBuilds(), builds + 1);
    Prepare(renderer, text, 4);
    EXPECT_EQ(renderer.LayoutBuilds(), builds + 2);
}

// Each line has its entry even without an underline, so entry numbers match line numbers. The same
// renderer then gets empty text and must drop what it held.
TEST(TextCanvasRenderer, LineWithoutUnderlineKeepsAnEmptyEntryAndEmptyTextIsEmpty) {
    auto* font = LayoutFont("DejaVuSans.ttf");
    auto text = Styled(U"ab\ncd", font, 40);
    TextCanvasRenderer renderer;
    Prepare(renderer, text);
    ASSERT_EQ(renderer.Underlines().size(), 2u);
    EXPECT_TRUE(renderer.Underlines()[0].segments.empty());
    Prepare(renderer, {});
    EXPECT_TRUE(renderer.IsEmpty());
}

// A skew of 15 degrees shifts by tan(15°), about 0.268 per unit. A glyph 100 high therefore gets
// 26.8 wider, while under direction 4 the skew runs along y and the height grows by width * 0.268.
// The letter "I" is a plain bar, so its bounding box follows this sum closely.
TEST(TextCanvasRenderer, ItalicIsSkewed15DegreesVerticallyUnderDirection4) {
    auto* font = LayoutFont("DejaVuSans.ttf");
    const double t = std::tan(15.0 * M_PI / 180.0);
    for (int direction : {1, 4}) {
        SCOPED_TRACE(direction);
        auto plain = Styled(U"I", font, 100);
        auto italic = plain;
        italic[0].italic = true;
        TextCanvasRenderer a, b;
        Prepare(a, plain, direction);
        Prepare(b, italic, direction);
        ASSERT_FALSE(a.IsEmpty());
        ASSERT_FALSE(b.IsEmpty());
        const QRectF pa = a.GlyphPaths()[0].path.boundingRect();
        const QRectF pb = b.GlyphPaths()[0].path.boundingRect();
        if (direction != 4) {
            EXPECT_NEAR(pb.width(), pa.width() + pa.height() * t, 0.5);
            EXPECT_NEAR(pb.height(), pa.height(), 0.5);
        } else {
            EXPECT_NEAR(pb.height(), pa.height() + pa.width() * t, 0.5);
            EXPECT_NEAR(pb.width(), pa.width(), 0.5);
        }
    }
}

// Angles turn clockwise on screen because y points down: 0 runs left to right, 90 top to bottom,
// and 45 on a square from corner to corner. -90 must give the same line as 270.
TEST(TextPaintUtils, UpdateGradientLineTable) {
    const Gradient stops{{0xFF000000, 0.0f}, {0xFFFFFFFF, 1.0f}};
    struct Case {
        float angle;
        QRectF rect;
        QPointF start, end;
    } cases[] = {
        {0, QRectF(0, 0, 100, 50), {0, 25}, {100, 25}},    {180, QRectF(0, 0, 100, 50), {100, 25}, {0, 25}},
        {90, QRectF(0, 0, 100, 50), {50, 0}, {50, 50}},    {270, QRectF(0, 0, 100, 50), {50, 50}, {50, 0}},
        {-90, QRectF(0, 0, 100, 50), {50, 50}, {50, 0}},   {45, QRectF(0, 0, 100, 100), {0, 0}, {100, 100}},
        {225, QRectF(0, 0, 100, 100), {100, 100}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        TextCharRecord record;
        record.angle = c.angle;
        UpdateGradientLine(record, stops, c.rect);
        ASSERT_EQ(record.gradientColors.size(), 2u);
        EXPECT_NEAR(record.gradientStart.x(), c.start.x(), 1e-3);
        EXPECT_NEAR(record.gradientStart.y(), c.start.y(), 1e-3);
        EXPECT_NEAR(record.gradientEnd.x(), c.end.x(), 1e-3);
        EXPECT_NEAR(record.gradientEnd.y(), c.end.y(), 1e-3);
    }
    // A gradient needs at least two stops and a rectangle with some width. Otherwise the colour
    // list stays empty.
    TextCharRecord one;
    UpdateGradientLine(one, {{0xFF00FF00, 0.0f}}, QRectF(0, 0, 10, 10));
    EXPECT_TRUE(one.gradientColors.empty());
    UpdateGradientLine(one, stops, QRectF(0, 0, 0, 10));
    EXPECT_TRUE(one.gradientColors.empty());
}

// The content is scaled by the smaller of the two side ratios and centred. For 400x100 in 200x100
// that is min(0.5, 1) = 0.5, giving 200x50 with (100 - 50) / 2 = 25 above it. A zero or negative
// side gives an empty rectangle at the origin.
TEST(TextPaintUtils, FitRectToAspectTable) {
    struct Case {
        QSizeF container, content;
        QRectF expected;
    } cases[] = {
        {{200, 100}, {40, 20}, {0, 0, 200, 100}},  {{200, 100}, {400, 100}, {0, 25, 200, 50}},
        {{200, 100}, {50, 100}, {75, 0, 50, 100}}, {{0, 100}, {50, 100}, {0, 0, 0, 0}},
        {{200, 100}, {-1, 100}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const QRectF r = FitRectToAspect(c.container, c.content);
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-9);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-9);
    }
}

TEST(TextPaintUtils, SuffixAndOneStopPaint) {
    EXPECT_EQ(ChildSettingSuffix(0), "-idx0");
    EXPECT_EQ(ChildSettingSuffix(7), "-idx7");
    TextCharRecord record;
    // With a single stop there is nothing to blend, so the brush takes that stop's colour,
    // whatever its position.
    record.stops = {{0xFF00FF00, 0.5f}};
    const TextPaint paint = SetupTextPaint(record, true);
    EXPECT_EQ(paint.brush.color(), QColor(0, 255, 0));
}
