// The overlays of the mask shapes and of a point shape, painted over a test-made picture and saved
// in the controllers' output folder for a person to look at; a few pixels are checked where each
// overlay must draw.

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "MaskTestSupport.h"
#include "src/effects/mask/controls/MaskQuad.h"
#include "src/effects/titles/controls/TextShapeCtrl.h"
#include "src/effects/titles/shape/TextShapeEffect.h"
#include "src/model/pluginoptions/PluginOptionsBool.h"
#include "src/model/pluginoptions/PluginOptionsPos.h"
#include "src/effects/titles/plugin/TextResItem.h"
#include "src/effects/titles/plugin/TextResource.h"

using namespace edittest;
using namespace masktest;

namespace {

constexpr int kW = 1280;
constexpr int kH = 720;
constexpr float kA = 1280.0f / 720.0f;

// Adds a recorder and a mask scene to the GL fixture. `scene` uses `rec`, so it is made last and
// released first, and both go before the base class tears down what they paint with.
class MaskOverlayTest : public EffectGLTest {
protected:
    void SetUp() override {
        // Has to come first, since the recorder takes its painter from the device.
        EffectGLTest::SetUp();
        rec = std::make_unique<RecordingHost>(device->GetPainter());
        // Replaces the default 1920 x 1080; the host's callbacks read this field at each call, so
        // setting it now is enough.
        rec->canvas = P(kW, kH);
        scene = std::make_unique<MaskScene>(*rec);
    }
    void TearDown() override {
        scene.reset();
        rec.reset();
        EffectGLTest::TearDown();
    }
    RgbaPicture Paint(GLCtrlBase* control, const std::string& name) {
        return PaintOverlay(
            *this, device, control, kW, kH, name, [this](const RgbaPicture& p) { return Upload(p); },
            [this](const auto& f) { return ReadBack(f); });
    }
    // Whether a pixel within `radius` of the canvas fraction (x, y up) passes.
    template <typename Test>
    static bool Near(const RgbaPicture& picture, double x, double y, int radius, Test test) {
        const int cx = static_cast<int>(std::lround(x * kW)), cy = static_cast<int>(std::lround(y * kH));
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const int px = cx + dx, py = cy + dy;
                // Pixels outside the picture are skipped, so a check on the very edge works: y =
                // 1.0 gives row 720, and a radius of 2 still reaches rows 718 and 719.
                if (px >= 0 && py >= 0 && px < kW && py < kH && test(picture.At(px, py))) return true;
            }
        return false;
    }
    static bool White(const uint8_t* p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; }
    static bool Orange(const uint8_t* p) { return p[0] > 220 && p[1] > 150 && p[1] < 215 && p[2] < 60; }
    // Fits the gradient, whose red stays below 80 and whose blue is 110; green is not looked at.
    static bool Background(const uint8_t* p) { return p[0] < 100 && p[2] > 90 && p[2] < 130; }
    // Whether the overlay changed the test picture at the pixel (x, y up).
    static bool Painted(const RgbaPicture& picture, int x, int y) {
        const uint8_t* p = picture.At(x, y);
        // Repeats the gradient of PaintOverlay, so the two formulas must change together. The
        // margin of 40 ignores slight blending.
        const int r = 40 + 40 * x / kW, g = 50 + 40 * y / kH;
        return std::abs(p[0] - r) > 40 || std::abs(p[1] - g) > 40 || std::abs(p[2] - 110) > 40;
    }

    std::unique_ptr<RecordingHost> rec;
    std::unique_ptr<MaskScene> scene;
};

}  // namespace

TEST_F(MaskOverlayTest, QuadWithItsOvalTurned) {
    scene->Add(2, {0.5f, 0.5f, 0.4f, 0.3f, 30.0f, 20.0f, 1.0f}, true);
    GLMaskCtrl* control = scene->Bind();
    const RgbaPicture picture = Paint(control, "mask_quad_oval");
    ASSERT_EQ(picture.width, kW);
    MaskShape s;
    // The same box as the mask added above, turned by 20 degrees; the 30 in that list is another
    // setting, not the angle.
    s.x = 0.5f, s.y = 0.5f, s.w = 0.4f, s.h = 0.3f, s.angle = 20.0f;
    const MaskQuad::Handles h = MaskQuad::ComputeHandles(s, kA, kW, kH);
    for (int corner : {6, 7, 8, 9})
        EXPECT_TRUE(Near(picture, h[corner].x / kA, h[corner].y, 4, Orange)) << corner;
    EXPECT_TRUE(Near(picture, h[0].x / kA, h[0].y, 3, White)) << "the rotate handle";
    // The inside must stay unpainted: the overlay draws outlines and handles, not a filled shape.
    EXPECT_TRUE(Background(picture.At(kW / 2, kH / 2)));
}

TEST_F(MaskOverlayTest, Circle) {
    ShapeValues v;
    v.x = 0.4f;
    // A diameter of 50 percent of the height, so a radius of 0.25. Across the canvas that is 0.25
    // / kA = 0.14, which puts the corners at x = 0.26 and 0.54.
    v.value = 50.0f;
    scene->Add(3, v);
    GLMaskCtrl* control = scene->Bind();
    const RgbaPicture picture = Paint(control, "mask_circle");
    // The frame's corners are the square around the circle: (0.4 a -+ 0.25, 0.5 -+ 0.25).
    EXPECT_TRUE(Near(picture, (0.4 * kA + 0.25) / kA, 0.75, 4, Orange));
    EXPECT_TRUE(Near(picture, (0.4 * kA - 0.25) / kA, 0.25, 4, Orange));
}

TEST_F(MaskOverlayTest, LineAndDoubleLine) {
    ShapeValues line;
    line.angle = 30.0f;
    auto first = scene->Add(0, line);
    GLMaskCtrl* control = scene->Bind();
    RgbaPicture picture = Paint(control, "mask_line");
    EXPECT_TRUE(Near(picture, 0.5, 0.5, 2, White)) << "the line's point";
    EXPECT_TRUE(Near(picture, 0.3, 1.0, 2, White)) << "the dotted canvas edge";
    // The line runs across its rotate arm: 0.3 along it from its point (a turn by -30 degrees of the
    // upward direction), and the arm's end 70 pixels aside.
    const double along = 0.3, t = -30 * 3.14159265 / 180;
    // With t = -30 degrees this is about (0.584, 0.76), up and to the right of the centre.
    EXPECT_TRUE(Near(picture, 0.5 - along * std::sin(t) / kA, 0.5 + along * std::cos(t), 2, White));
    // The arm stands at a right angle to the line and is 70 / 720 = 0.097 long, so it ends near
    // (0.453, 0.549).
    EXPECT_TRUE(Near(picture, 0.5 - 70.0 / 720 * std::cos(t) / kA, 0.5 - 70.0 / 720 * std::sin(t), 3, White))
        << "the rotate handle";

    ShapeValues band;
    band.w = 0.3f;
    scene->Add(1, band);
    // Both masks are in the scene now, so the band has to be selected before Bind for its overlay
    // to be the one painted.
    scene->mask->SelectMask(1);
    control = scene->Bind();
    picture = Paint(control, "mask_double_line");
    // Two upright lines 0.15 canvas widths either side of the centre.
    EXPECT_TRUE(Near(picture, 0.35, 0.9, 2, White)) << "the left line";
    EXPECT_TRUE(Near(picture, 0.65, 0.1, 2, White)) << "the right line";
    EXPECT_FALSE(Near(picture, 0.5, 0.9, 2, White)) << "nothing between them";
    EXPECT_TRUE(Background(picture.At(kW / 2, kH / 2 + 100)));
    (void)first;
}

TEST_F(MaskOverlayTest, PointShape) {
    TextResItem item;
    item.category = 2;
    // Three position options, in canvas fractions, become the corners of the shape.
    for (const auto& [x, y] : {std::pair{0.3f, 0.3f}, std::pair{0.7f, 0.35f}, std::pair{0.5f, 0.75f}}) {
        auto point = std::make_shared<PluginOptionsPos>();
        point->value.x = x;
        point->value.y = y;
        item.options.push_back(point);
    }
    auto resource = std::make_shared<TextResource>();
    resource->SetItem("/nowhere", "shape", "shape.json", 2);
    auto shape = std::make_shared<TextShapeEffect>(resource, nullptr, TimeKey(10000.0));
    // The shape comes from the item built above, not from a file, so the path given to the
    // resource need not exist.
    shape->BuildFromItem(&item);
    scene->attribute->AddEffect(shape);
    // A title shape is no mask, so it is made active on the host directly and not through the
    // scene's Bind.
    rec->host.SetActiveEffect(shape, rec->target);
    auto* control = dynamic_cast<TextShapeCtrl*>(rec->host.GetActiveControl());
    ASSERT_NE(control, nullptr);
    const RgbaPicture picture = Paint(control, "shape_overlay");
    for (const auto& [x, y] : {std::pair{0.3, 0.3}, std::pair{0.7, 0.35}, std::pair{0.5, 0.75}}) {
        // Asks only for a clear change from the gradient, whatever colour the point is drawn in.
        EXPECT_TRUE(Painted(picture, static_cast<int>(x * kW), static_cast<int>(y * kH))) << x << ", " << y;
    }
    const PairF centre = control->GetCentre();
    // The centre is in mask space, so only x is divided by kA. The handle is expected 0.1 canvas
    // heights above it.
    EXPECT_TRUE(Near(picture, centre.x.value / kA, centre.y.value + 0.1, 3, Orange)) << "the rotation handle";
}
