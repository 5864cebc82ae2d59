/*
 * Checks text shape effects built from hand-made items on two levels: the geometry of the path,
 * and the pixels read back after drawing on the GL device. Geometry tests read the settings at one
 * time into a ShapeState, let a static builder fill its path and compare the end position or
 * element count. Pixel tests call filter through Render and read the output with row 0 at the
 * bottom. Settings are written at time 0 and must be in place before the record is read or the
 * frame rendered. The last test compares 8-bit and half-float output of the same frame.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "src/gl/frames/VideoFrame.h"
#include "src/platform/canvas/SkiaGLSurface.h"
#include "src/foundation/log/CLog.h"
#include "src/model/effectmodel/Attribute/Angle.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/geometry/EffectRenderInfo.h"
#include "src/effects/titles/shape/TextShapeEffect.h"
#include "src/model/pluginoptions/PluginOptionsBool.h"
#include "src/model/pluginoptions/PluginOptionsPos.h"
#include "tests/effects/EffectGLHarness.h"
#include "tests/effects/HdrExpectation.h"
#include "tests/effects/HdrOutputScope.h"
#include "tests/effects/LogLines.h"
#include "src/effects/titles/plugin/TextResItem.h"
#include "src/effects/titles/plugin/TextResource.h"

namespace {

// A shape item with the points (setting space, y from the bottom) and, when given, an "auto_close".
std::unique_ptr<TextResItem> Item(const std::vector<std::pair<float, float>>& points, int autoClose = -1) {
    auto item = std::make_unique<TextResItem>();
    item->category = 2;
    // The default of -1 leaves the option out, which is a case of its own: such a shape counts as
    // closed, while a stored false keeps it open.
    if (autoClose >= 0) {
        auto close = std::make_shared<PluginOptionsBool>();
        close->uuid = "Auto_Close";
        close->value = autoClose != 0;
        item->options.push_back(close);
    }
    // The order of the options is the order of the line, so the points go in as they are to be
    // traced.
    for (const auto& [x, y] : points) {
        auto point = std::make_shared<PluginOptionsPos>();
        point->value.x = x;
        point->value.y = y;
        item->options.push_back(point);
    }
    return item;
}

class TextShapeEffectTest : public EffectGLTest {
protected:
    std::shared_ptr<TextShapeEffect> MakeShape(const TextResItem& item) {
        auto resource = std::make_shared<TextResource>();
        resource->SetItem("/nowhere", "shape", "shape.json", 2);
        auto shape = std::make_shared<TextShapeEffect>(resource, nullptr, TimeKey(10000.0));
        // Callers pass *Item(...), a temporary that dies at the end of their statement, so the
        // effect has to take over what it needs here and must not use the pointer later.
        shape->BuildFromItem(&item);
        return shape;
    }
    // The record of the shape at the time with a unit target, so path points are fractions.
    static ShapeState UnitRecord(TextShapeEffect& shape, double timeMs) {
        ShapeState record;
        shape.ReadState(record, TimeKey(timeMs));
        // Set after ReadState so that nothing it stores can replace these sizes. With a target of
        // 1 a setting of 0.5 ends up at 0.5 in the path instead of at a pixel position.
        record.targetWidth = record.targetHeight = record.canvasWidth = record.canvasHeight = 1.0f;
        return record;
    }
    RgbaPicture Render(TextShapeEffect& shape, double timeMs, std::pair<int, int> target, bool* drawn) {
        auto render = std::make_shared<EffectRenderInfo>(device, pool);
        render->BlockTime() = TimeKey(timeMs);
        render->outputSize = target;
        render->renderSize = target;
        render->canvasSize = {1920, 1080};
        // Starts at 1 x 1, so a result of the target size can only come from filter.
        auto output = EmptyFrame(1, 1);
        *drawn = shape.filter(render, nullptr, {}, output);
        lastOutput = output;
        // After a failed draw the picture is empty, so callers assert drawn before they look at a
        // pixel.
        return *drawn ? ReadBack(output) : RgbaPicture();
    }
    std::shared_ptr<VideoFrame> lastOutput;
    // Rows of the column whose pixel passes the test.
    static int RowsAt(const RgbaPicture& picture, int x, bool (*test)(const uint8_t*)) {
        // For a horizontal line this count is the thickness of the stroke in pixels.
        int rows = 0;
        for (int y = 0; y < picture.height; ++y)
            if (test(picture.At(x, y))) ++rows;
        return rows;
    }
};

// An alpha above 64 of 255 is roughly a quarter covered, so faint antialiased edge rows do not
// count.
bool Covered(const uint8_t* px) { return px[3] > 64; }
bool White(const uint8_t* px) { return px[0] > 200 && px[1] > 200 && px[3] > 200; }

}  // namespace

TEST_F(TextShapeEffectTest, DrawOnTracesTheLineOverTheTweenTime) {
    auto shape = MakeShape(*Item({{0, 0}, {1, 0}, {1, 1}}, 0));
    // The rendered frames below need this switch to be drawn part of the way; the direct calls of
    // BuildAnimatedPath choose the traced path themselves.
    shape->GetSetting<bool>(TextShapeEffect::kAnimate)->SetValue(TimeKey(0.0), true);
    struct Case {
        double time;
        double x, y;  // setting space
    };
    // The open path is 2 long and takes 1000 ms. At 250 ms a quarter, 0.5, is traced and ends
    // half-way along the first side; at 750 ms the length is 1.5, the whole first side and half of
    // the second.
    for (const Case& c : {Case{250, 0.5, 0.0}, Case{750, 1.0, 0.5}, Case{0, 0.0, 0.0}}) {
        ShapeState record = UnitRecord(*shape, c.time);
        TextShapeEffect::BuildAnimatedPath(record, c.time);
        EXPECT_NEAR(record.path.currentPosition().x(), c.x, 1e-5) << c.time;
        // Settings count y from the bottom and the path from the top, hence 1 - y: the start point
        // (0, 0) is expected at (0, 1).
        EXPECT_NEAR(record.path.currentPosition().y(), 1.0 - c.y, 1e-5) << c.time;
    }
    // A 400 x 400 target on a 1920 x 1080 canvas draws at 0.29 of the line size.
    shape->GetSetting<ValueKey>(TextShapeEffect::kLineSize)->SetValue(TimeKey(0.0), ValueKey(20.0));
    ShapeState full = UnitRecord(*shape, 1000);
    TextShapeEffect::BuildFullPath(full);
    // One move to the first point and one line to each of the other two.
    EXPECT_EQ(full.path.elementCount(), 3);
    bool drawn = false;
    RgbaPicture late = Render(*shape, 1000, {400, 400}, &drawn);
    ASSERT_TRUE(drawn);
    SavePng(late, "shape_full");
    RgbaPicture part = Render(*shape, 250, {400, 400}, &drawn);
    ASSERT_TRUE(drawn);
    SavePng(part, "shape_draw_on_250");
    // A size of 20 becomes about 5.8 pixels, half of it inside the target, so the right edge
    // covers roughly x = 397 to 399. At 250 ms the line has only reached x = 200 on the bottom
    // edge, which is why (100, 0) is covered and (398, 300) is not.
    EXPECT_TRUE(Covered(late.At(398, 300)));  // the right edge is drawn at the end
    EXPECT_FALSE(Covered(part.At(398, 300)));  // and not yet a quarter of the way in
    EXPECT_TRUE(Covered(part.At(100, 0)));
}

TEST_F(TextShapeEffectTest, ClosedShapesTraceTheClosingSegmentLast) {
    auto closed = MakeShape(*Item({{0, 0}, {1, 0}, {1, 1}}));  // no "auto_close": closed
    // GetLineInfo answers the line size first and whether the shape is closed second.
    EXPECT_TRUE(closed->GetLineInfo(TimeKey(0.0)).second);
    ShapeState record = UnitRecord(*closed, 0);
    TextShapeEffect::BuildFullPath(record);
    EXPECT_EQ(record.path.elementCount(), 4);  // closed back to the start
    const double total = 2.0 + std::sqrt(2.0);
    // The two sides make 2 and the closing diagonal 1.414, together 3.414. Half-way along the
    // diagonal is 2.707 / 3.414 = 0.793, so the time is about 793 ms and the end lies at (0.5,
    // 0.5).
    const double q = (2.0 + std::sqrt(2.0) / 2.0) / total;  // half-way along the closing diagonal
    // A fresh record, so the full path built above plays no part in the traced one.
    record = UnitRecord(*closed, q * 1000.0);
    TextShapeEffect::BuildAnimatedPath(record, q * 1000.0);
    EXPECT_NEAR(record.path.currentPosition().x(), 0.5, 1e-4);
    EXPECT_NEAR(record.path.currentPosition().y(), 0.5, 1e-4);

    auto two = MakeShape(*Item({{0, 0}, {1, 0}}, 1));
    ShapeState line = UnitRecord(*two, 0);
    TextShapeEffect::BuildFullPath(line);
    EXPECT_EQ(line.path.elementCount(), 2);  // not closed with fewer than three points
    auto open = MakeShape(*Item({{0, 0}, {1, 0}}, 0));
    EXPECT_FALSE(open->GetLineInfo(TimeKey(0.0)).second);
}

TEST_F(TextShapeEffectTest, StrokeWidthsFollowTheTargetButNotTheBlur) {
    auto shape = MakeShape(*Item({{0.1f, 0.5f}, {0.9f, 0.5f}}, 0));
    shape->GetSetting<bool>(TextShapeEffect::kBorderEnable)->SetValue(TimeKey(0.0), true);
    bool drawn = false;
    RgbaPicture full = Render(*shape, 0, {1920, 1080}, &drawn);
    ASSERT_TRUE(drawn);
    SavePng(full, "shape_line_border_1920");
    // The default line is about 5 rows thick and its border adds about 3 more in total. On the
    // half-size target below, the 8 covered rows shrink to about 4.
    EXPECT_NEAR(RowsAt(full, 960, White), 5, 1);
    EXPECT_NEAR(RowsAt(full, 960, Covered), 8, 1);
    RgbaPicture half = Render(*shape, 0, {960, 540}, &drawn);
    ASSERT_TRUE(drawn);
    EXPECT_NEAR(RowsAt(half, 480, Covered), 4, 1);

    // ShadowShift is static and gets a bare record here: only the angle and distance are set.
    // Angle 0 points up, which is negative y in canvas coordinates, and the second argument scales
    // the distance, so 10 becomes 5 at 0.5.
    ShapeState record;
    record.shadowAngle = 0;
    record.distance = 10;
    const PairF shift = TextShapeEffect::ShadowShift(record, 1.0f);
    EXPECT_NEAR(shift.x.value, 0.0, 1e-4);
    EXPECT_NEAR(shift.y.value, -10.0, 1e-4);
    EXPECT_NEAR(TextShapeEffect::ShadowShift(record, 0.5f).y.value, -5.0, 1e-4);
}

TEST_F(TextShapeEffectTest, ShadowIsDrawnAboveTheLineAtItsOffset) {
    auto shape = MakeShape(*Item({{0.1f, 0.5f}, {0.9f, 0.5f}}, 0));
    shape->GetSetting<bool>(TextShapeEffect::kShadowEnable)->SetValue(TimeKey(0.0), true);
    // Without blur the shadow keeps hard edges, so single pixels can be tested. The angle stays at
    // its default, which has to point up for the rows below to hold.
    shape->GetSetting<ValueKey>(TextShapeEffect::kShadowBlur)->SetValue(TimeKey(0.0), ValueKey(0.0));
    shape->GetSetting<ValueKey>(TextShapeEffect::kShadowDistance)->SetValue(TimeKey(0.0), ValueKey(10.0));
    bool drawn = false;
    RgbaPicture sharp = Render(*shape, 0, {1920, 1080}, &drawn);
    ASSERT_TRUE(drawn);
    // Canvas y 530 (10 up from the line) is texture row 549: opaque black shadow there.
    const uint8_t* above = sharp.At(960, 549);
    EXPECT_GT(above[3], 200);
    EXPECT_LT(above[0], 30);
    // The line is at the middle, near 540, so row 530 mirrors row 549; a shadow thrown down
    // instead of up would cover it.
    EXPECT_FALSE(Covered(sharp.At(960, 530)));  // nothing below the line

    shape->GetSetting<ValueKey>(TextShapeEffect::kShadowBlur)->SetValue(TimeKey(0.0), ValueKey(6.0));
    RgbaPicture soft = Render(*shape, 0, {1920, 1080}, &drawn);
    ASSERT_TRUE(drawn);
    SavePng(soft, "shape_soft_shadow");
    // Row 560 is about 11 rows above the middle of the shadow, well outside a sharp stroke a few
    // rows thick.
    EXPECT_GT(soft.At(960, 560)[3], 0);    // the blur spreads beyond the sharp shadow
    EXPECT_LT(soft.At(960, 549)[3], 250);  // and softens its core
}

TEST_F(TextShapeEffectTest, PointsAreWrittenAsFarAsThereAreSettingsAndCoincidentPointsStayFinite) {
    auto shape = MakeShape(*Item({{0, 0}, {1, 0}, {1, 1}}, 0));
    // Five points for three settings: the first three are stored and the last two dropped, without
    // new settings being made.
    shape->SetPoints({PairF(0.1, 0.2), PairF(0.3, 0.4), PairF(0.5, 0.6), PairF(0.7, 0.8), PairF(0.9, 1.0)},
                     TimeKey(0.0));
    auto points = shape->GetPoints(TimeKey(0.0));
    ASSERT_EQ(points.size(), 3u);
    EXPECT_NEAR(points[2].x.value, 0.5, 1e-6);
    EXPECT_NEAR(points[2].y.value, 0.6, 1e-6);
    auto scaled = shape->GetPointsScaled(PairF(2.0, 10.0), TimeKey(0.0));
    // Scaling multiplies each coordinate without turning y over: 0.2 * 10 = 2, where a flipped y
    // would give 8.
    EXPECT_NEAR(scaled[0].y.value, 2.0, 1e-5);

    // All sides have length 0, so dividing by the total length while tracing would give NaN; the
    // end must stay on the shared point.
    auto same = MakeShape(*Item({{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, 0));
    same->GetSetting<bool>(TextShapeEffect::kAnimate)->SetValue(TimeKey(0.0), true);
    ShapeState record = UnitRecord(*same, 500);
    TextShapeEffect::BuildAnimatedPath(record, 500);
    EXPECT_FALSE(std::isnan(record.path.currentPosition().x()));
    EXPECT_NEAR(record.path.currentPosition().x(), 0.5, 1e-6);
    bool drawn = false;
    Render(*same, 500, {200, 200}, &drawn);
    EXPECT_TRUE(drawn);

    auto empty = MakeShape(*Item({}));
    Render(*empty, 0, {200, 200}, &drawn);
    // drawn is still true from the render before, so this false was written by the call above.
    EXPECT_FALSE(drawn);  // no point, nothing to draw
    // Without points this is the fixed set of settings alone; a setting added to or taken from the
    // effect changes the number.
    EXPECT_EQ(empty->GetSettings().size(), 15u);
}

TEST_F(TextShapeEffectTest, CloneKeepsPointsAndValues) {
    auto shape = MakeShape(*Item({{0, 0}, {1, 0}, {1, 1}}, 0));
    shape->GetSetting<ValueKey>(TextShapeEffect::kLineSize)->SetValue(TimeKey(0.0), ValueKey(9.0));
    // The clone is looked at through its own settings only, so a line size of 9 shows that changed
    // values are carried over and not just the defaults.
    auto clone = std::dynamic_pointer_cast<TextShapeEffect>(shape->Clone(nullptr));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetPoints(TimeKey(0.0)).size(), 3u);
    EXPECT_FLOAT_EQ(clone->GetLineInfo(TimeKey(0.0)).first, 9.0f);
    EXPECT_EQ(clone->GetCtrlName(), "TextShapeCtrl");
    EXPECT_TRUE(clone->IsShapeEffect());
}

TEST_F(TextShapeEffectTest, FrameThatCannotBeDrawnAnswersFalse) {
    auto shape = MakeShape(*Item({{0, 0}, {1, 1}}, 0));
    // Has to exist before the failing render for its warning to be counted.
    LogLines log;
    // The failure is used up by one begin, so the second render on the same surface has to
    // succeed.
    shape->Surface().FailNextBeginForTest();
    bool drawn = true;
    Render(*shape, 0, {200, 200}, &drawn);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(log.Count(LOGLEVEL_WARN, "cannot be drawn"), 1);
    Render(*shape, 0, {200, 200}, &drawn);
    EXPECT_TRUE(drawn);
}

// With HDR output the shape is drawn in 8 bits on a pooled texture and brought into a half-float
// output through the input transform: the same picture, in linear light at the SDR reference white.
TEST_F(TextShapeEffectTest, HdrOutputIsTheSamePictureInLinearLight) {
    auto shape = MakeShape(*Item({{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}}, 0));
    // On this small target 60 shrinks to about 8 pixels, thick enough to leave plenty of fully
    // opaque pixels besides the antialiased edges.
    shape->GetSetting<ValueKey>(TextShapeEffect::kLineSize)->SetValue(TimeKey(0.0), ValueKey(60.0));
    bool drawn = false;
    const std::pair<int, int> size{240, 160};
    // Rendered before the scope opens, since the reference must be the 8-bit picture.
    const RgbaPicture sdr = Render(*shape, 5000, size, &drawn);
    ASSERT_TRUE(drawn);
    ASSERT_EQ(lastOutput->GetTexture()->GetFormat(), ImagePixelFormat::RGBA);
    std::vector<float> hdr;
    {
        HdrOutputScope scope;
        // Taken before the render, so that growth of the pool shows the extra texture.
        const size_t frames = pool->FrameCount();
        Render(*shape, 5000, size, &drawn);
        ASSERT_TRUE(drawn);
        EXPECT_GT(pool->FrameCount(), frames) << "drawn on a pooled 8-bit texture first";
        ASSERT_EQ(lastOutput->GetTexture()->GetFormat(), ImagePixelFormat::RGBA16F);
        EXPECT_EQ(lastOutput->GetWidth(), 240);
        EXPECT_EQ(lastOutput->GetHeight(), 160);
        hdr = ReadBackFloats(lastOutput);
    }
    SavePng(sdr, "shape_hdr_reference");
    int opaque = 0, clear = 0;
    EXPECT_TRUE(HdrMatchesSdr(sdr, hdr, &opaque, &clear));
    // Minimum counts keep the comparison from passing on a picture that is nearly all clear or all
    // opaque.
    EXPECT_GT(opaque, 200);
    EXPECT_GT(clear, 1000);
}
