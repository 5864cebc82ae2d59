/*
 * Paints the transform and crop overlays through a real painter and checks the resulting pixels at
 * places worked out from the geometry. Each test adds an effect to the fixture's video attribute,
 * sets its values, makes it the host's active effect and paints the control that the host then
 * offers. Painting replaces the shared pixel buffer, so the checks refer to the latest picture.
 * Colours are tested by range and positions with a small radius, because lines and dots are
 * blended and may fall between pixels.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <QImage>

#include "ControllerTestSupport.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/effects/controls/GLController.h"
#include "src/effects/controls/GLCropCtrl.h"
#include "src/effects/controls/GLTransformCtrl.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/geometry/Cropper/Cropper.h"
#include "src/effects/geometry/Cropper/CropperResource.h"
#include "src/effects/geometry/Transformer/Transformer.h"
#include "src/effects/geometry/Transformer/TransformerResource.h"
#include "tests/gl/opengl/GLTestSupport.h"
#include "tests/gl/opengl/PainterTestSupport.h"
#include "src/foundation/utils/Serialization.h"

using namespace ctltest;

namespace {

using Px = std::array<int, 4>;
constexpr int kW = 1280;
constexpr int kH = 720;
constexpr double kPiValue = 3.14159265358979323846;

// Stands in for a video source: it has a size but no decoder behind it.
class PictureStream : public VideoStream {
public:
    bool IsDecoderStream() override { return false; }
};

// The overlays of the transform and crop controls painted over a test-made 1280 x 720 picture (a dark
// blue-grey gradient) and read back with y up; the pictures stay in build/tests/output/controllers.
class OverlayPictureTest : public CurrentDeviceTest {
protected:
    OverlayPictureTest() : CurrentDeviceTest("OverlayPictureTest") {}
    void SetUp() override {
        CurrentDeviceTest::SetUp();
        painter = device->GetPainter();
        ASSERT_NE(painter, nullptr);
        // The controller works with the fixture's painter, so the device has to be set up first.
        host = std::make_unique<GLController>(nullptr, painter, nullptr, GLController::kRefLineControl);
        block = std::make_shared<FakeBlock>();
        stream = std::make_shared<PictureStream>();
        stream->width = kW;
        stream->height = kH;
        attribute =
            std::make_shared<VideoAttribute>(nullptr, stream, MediaAttribute::EffectList{}, block.get());
        // Filed under both the type name and the id, so that either lookup finds the attribute.
        block->attributes["VideoAttribute"] = attribute;
        block->attributes[attribute->GetId()] = attribute;
        target = std::make_shared<int>(1);
        host->SetScreenSize(kW, kH);
        // The host sees one entry, the target, and gets the same block whichever target it asks
        // about.
        host->SetQueryCallbacks(
            nullptr, nullptr, nullptr, [this] { return std::vector<GLController::HostEntry>{{target}}; },
            [this](const GLController::Target&) { return std::vector<GLController::Block>{block}; }, nullptr);
        // Both sizes equal the picture's, so a position given as a fraction of the canvas maps to
        // pixels by kW and kH alone: 0.25 is column 320.
        host->SetMappingCallbacks([] { return P(kW, kH); }, nullptr, [] { return P(kW, kH); }, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        host->SetAllControlsShown(true);
    }
    void TearDown() override {
        // The controller was given the painter's raw pointer, so it goes before the base class
        // tears down.
        host.reset();
        CurrentDeviceTest::TearDown();
    }
    std::shared_ptr<Transformer> AddTransformer() {
        auto t = std::make_shared<Transformer>(TimeKey(0.0), TimeKey(10.0),
                                               std::make_shared<TransformerResource>(), attribute.get());
        // Fixes the source at the canvas size, so a factor of 0.5 gives a frame of 640 x 360.
        t->SetSourceSizeOverride(P(kW, kH));
        attribute->AddEffect(t);
        return t;
    }
    // Uploads a fresh gradient, lets the control draw over it at time 0, reads the result into
    // `pixels` and saves it as a PNG. Since the background is rebuilt on each call, nothing from
    // an earlier paint remains. The name becomes the file name, so two paints with one name would
    // leave just the later picture.
    void Paint(GLCtrlBase* control, const std::string& name) {
        std::vector<uint8_t> picture(static_cast<size_t>(kW) * kH * 4);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint8_t* p = &picture[(static_cast<size_t>(y) * kW + x) * 4];
                // Red runs from 40 to 79 and green from 50 to 89, with blue fixed at 110. The
                // multiplication comes before the integer division; the other way round, x / kW
                // would be 0 everywhere.
                p[0] = static_cast<uint8_t>(40 + 40 * x / kW);
                p[1] = static_cast<uint8_t>(50 + 40 * y / kH);
                p[2] = 110;
                p[3] = 255;
            }
        Texture2D* frame = paintertest::MakeRgba8(device, kW, kH, picture);
        ASSERT_TRUE(painter->GetFrameBuffer()->BindClear(frame, false));
        control->Paint(TimeKey(0.0));
        painter->GetFrameBuffer()->Unbind(true);
        // Read back before the texture is released; the checks work on this copy.
        pixels = paintertest::ReadBytes(*painter->GetFrameBuffer(), frame);
        frame->Release();
        std::filesystem::create_directories(PM_CONTROLLER_OUTPUT_DIR);
        // QImage uses the buffer in place without copying it, so `pixels` must stay unchanged
        // while `image` is in use.
        QImage image(pixels.data(), kW, kH, kW * 4, QImage::Format_RGBA8888);
        // Row 0 is the bottom of the picture here but the top in an image file, hence the vertical
        // flip. The pixels the tests read are not flipped.
        image.mirrored(false, true)
            .save(QStringLiteral(PM_CONTROLLER_OUTPUT_DIR "/%1.png").arg(QString::fromStdString(name)));
    }
    // Does no range check: x must be in 0..kW-1 and y in 0..kH-1, with y counted from the bottom.
    Px At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    // Whether any pixel within `radius` of (x, y) passes.
    template <typename Test>
    bool Near(double x, double y, int radius, Test test) const {
        // Searches a square around the rounded point: radius 3 covers 7 x 7 pixels.
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const int px = static_cast<int>(std::lround(x)) + dx,
                          py = static_cast<int>(std::lround(y)) + dy;
                // The bounds come first so that At is not called for points off the canvas, such
                // as those around an edge at y 0.
                if (px >= 0 && py >= 0 && px < kW && py < kH && test(At(px, py))) return true;
            }
        return false;
    }
    // Takes a plain function pointer, which fits the static colour tests below and lambdas without
    // captures.
    int CountRow(int y, bool (*test)(const Px&)) const {
        int n = 0;
        for (int x = 0; x < kW; ++x) n += test(At(x, y)) ? 1 : 0;
        return n;
    }
    // The bare gradient passes none of these five tests: its blue of 110 is too high for Green,
    // Orange, Red and Dark and too low for Cyan. A match therefore comes from something painted
    // over it.
    static bool Green(const Px& p) { return p[1] > 200 && p[0] < 90 && p[2] < 90; }
    static bool Orange(const Px& p) { return p[0] > 220 && p[1] > 150 && p[1] < 215 && p[2] < 60; }
    static bool Cyan(const Px& p) { return p[0] < 60 && p[1] > 220 && p[2] > 220; }
    static bool Red(const Px& p) { return p[0] > 220 && p[1] < 60 && p[2] < 60; }
    static bool Dark(const Px& p) { return p[0] < 60 && p[1] < 60 && p[2] < 60; }

    GLPainter* painter = nullptr;
    std::unique_ptr<GLController> host;
    std::shared_ptr<FakeBlock> block;
    std::shared_ptr<PictureStream> stream;
    std::shared_ptr<VideoAttribute> attribute;
    std::shared_ptr<int> target;
    std::vector<uint8_t> pixels;
};

}  // namespace

TEST_F(OverlayPictureTest, TransformOverlayOfATurnedScaledFrame) {
    auto transformer = AddTransformer();
    transformer->GetWidthFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.5));
    transformer->GetHeightFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.5));
    transformer->GetCenterRotationSetting()->SetValue(TimeKey(0.0), ValueKey(30.0));
    // Activating the effect makes the host choose its control, so the active control is fetched
    // afterwards.
    host->SetActiveEffect(transformer, target);
    auto* control = dynamic_cast<GLTransformCtrl*>(host->GetActiveControl());
    ASSERT_NE(control, nullptr);
    Paint(control, "transform_overlay");
    // The frame, 640 x 360 about the middle, turned by 30 degrees: corners where the geometry puts them.
    const double cx = kW / 2.0, cy = kH / 2.0, a = 30.0 * kPiValue / 180.0;
    // Turns an offset from the middle counter-clockwise, with y up, and returns canvas pixels. For
    // (-320, -180) at 30 degrees: x = 640 - 277.1 + 90 = 452.9 and y = 360 - 160 - 155.9 = 44.1.
    auto corner = [&](double dx, double dy) {
        return std::array<double, 2>{cx + dx * std::cos(a) - dy * std::sin(a),
                                     cy + dx * std::sin(a) + dy * std::cos(a)};
    };
    // The corner at the lower left before turning is marked in green; the other three are orange.
    const auto origin = corner(-320, -180);
    EXPECT_TRUE(Near(origin[0], origin[1], 3, Green)) << "origin dot at " << origin[0] << ", " << origin[1];
    for (const auto& c : {corner(320, -180), corner(320, 180), corner(-320, 180)})
        EXPECT_TRUE(Near(c[0], c[1], 3, Orange)) << "corner at " << c[0] << ", " << c[1];
    const auto mid = corner(0, 0);
    // The point (740, 260) is (36.6, -136.6) in the frame's own axes, inside its half size of 320
    // x 180 and well clear of the outline.
    EXPECT_FALSE(Near(mid[0] + 100, mid[1] - 100, 2, Orange)) << "inside the frame the picture shows";
    EXPECT_EQ(CountRow(100, Cyan), 0) << "no guides without a snapping drag";

    // Locked still draws; hidden does not.
    control->SetLocked(true);
    Paint(control, "transform_overlay_locked");
    EXPECT_TRUE(Near(origin[0], origin[1], 3, Green));
    // Unlocked again first, so that the missing dot below is due to visibility alone.
    control->SetLocked(false);
    control->SetVisible(false);
    Paint(control, "transform_overlay_hidden");
    EXPECT_FALSE(Near(origin[0], origin[1], 3, Green));
}

TEST_F(OverlayPictureTest, GuidesShowOnlyDuringASnappingDrag) {
    auto transformer = AddTransformer();
    transformer->GetWidthFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.5));
    transformer->GetHeightFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.5));
    host->SetActiveEffect(transformer, target);
    auto* control = dynamic_cast<GLTransformCtrl*>(host->GetActiveControl());
    ASSERT_NE(control, nullptr);
    // Move the frame off the middle, then back within a few pixels of it: it snaps to the centre lines.
    host->mousePress(P(0.45, 0.45), 1, 0);
    // The first move shifts the frame by 0.15 of the width, 192 pixels. The second leaves it 0.002
    // from where it began, about 2.6 pixels off the centre line, close enough to snap. The drag is
    // still held when the picture is taken.
    host->mouseMove(P(0.30, 0.45), 1, 0);
    host->mouseMove(P(0.452, 0.45), 1, 0);
    Paint(control, "transform_overlay_snapping");
    // Row 20 lies well below the frame, which spans rows 180 to 540, so cyan here belongs to a
    // guide that runs on across the canvas.
    const int cyanColumn = CountRow(20, Cyan);
    EXPECT_GT(cyanColumn, 0) << "a vertical guide crosses the top rows";
    // Releasing ends the drag, and the guides must be gone from the next paint.
    host->mouseRelease(P(0.452, 0.45), 1, 0);
    Paint(control, "transform_overlay_after_drag");
    EXPECT_EQ(CountRow(20, Cyan), 0);
}

TEST_F(OverlayPictureTest, TheRotateHandleTurnsOverForAMirroredFrame) {
    auto transformer = AddTransformer();
    transformer->GetWidthFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.5));
    transformer->GetHeightFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.5));
    host->SetActiveEffect(transformer, target);
    auto* control = dynamic_cast<GLTransformCtrl*>(host->GetActiveControl());
    const CanvasInfo canvas(kW, kH, ValueKey(1.0), ValueKey(-1.0));
    // Both passes use the same transformer and differ in the vertical flip alone.
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        transformer->GetVFlipSetting()->SetValue(TimeKey(0.0), flipped);
        // Read after the flip is set, so the position belongs to the state being painted. It is a
        // fraction of the canvas and is scaled to pixels below.
        const PairF handle = transformer->HandleAt(TimeKey(0.0), canvas, 11).position;
        const double hx = handle.x.value * kW, hy = handle.y.value * kH;
        Paint(control, flipped ? "transform_rotate_flipped" : "transform_rotate");
        // The icon's dot sits 3 pixels below its centre on screen, above it when turned over.
        const double dotY = flipped ? hy + 3 : hy - 3;
        const double otherY = flipped ? hy - 3 : hy + 3;
        // The bare gradient is dim as well, so the negative check below holds only if the icon
        // covers that spot with something brighter. With radius 1 the two searches cover rows 2 to
        // 4 on either side of the centre and do not overlap.
        auto dim = [](const Px& p) { return p[0] < 150 && p[1] < 150 && p[2] < 150; };
        EXPECT_TRUE(Near(hx, dotY, 1, dim));
        EXPECT_FALSE(Near(hx, otherY, 1, dim));
    }
}

TEST_F(OverlayPictureTest, CropOverlayOutlineFrameAndThirds) {
    auto crop = std::make_shared<Cropper>(TimeKey(0.0), TimeKey(10.0), std::make_shared<CropperResource>(),
                                          attribute.get());
    attribute->AddEffect(crop);
    // A quarter off each side: 320 pixels at the left and right, 180 at the top and bottom.
    crop->GetLeftSetting()->SetValue(TimeKey(0.0), ValueKey(0.25));
    crop->GetRightSetting()->SetValue(TimeKey(0.0), ValueKey(0.25));
    crop->GetTopSetting()->SetValue(TimeKey(0.0), ValueKey(0.25));
    crop->GetBottomSetting()->SetValue(TimeKey(0.0), ValueKey(0.25));
    host->SetActiveEffect(crop, target);
    auto* control = dynamic_cast<GLCropCtrl*>(host->GetActiveControl());
    ASSERT_NE(control, nullptr);
    Paint(control, "crop_overlay");
    // The crop is the middle half: x 320..960, y 180..540; its origin dot at the lower left.
    EXPECT_TRUE(Near(320, 180, 3, Green));
    // Looks ten pixels in from the upper right corner, along the top edge.
    EXPECT_TRUE(Near(960 - 10, 540, 3, Orange));
    // The canvas outline in red along the picture's edge, the thirds grid inside the crop.
    EXPECT_TRUE(Near(640, 0, 1, Red) || Near(640, kH - 1, 1, Red));
    // A one-pixel line on a pixel boundary: the brighter of the two rows it shares.
    int brightest = 0;
    // The lower thirds line is at 180 + 120 = 300, so rows 299 to 301 are searched. Column 400
    // keeps clear of the vertical thirds, the first of which is near 533.
    for (int y = 180 + 360 / 3 - 1; y <= 180 + 360 / 3 + 1; ++y)
        brightest = std::max(brightest, At(400, y)[0]);
    // The gradient's red is 52 at column 400. A half-white line spread evenly over two rows adds
    // about a quarter of the way to 255, giving roughly 103, so a limit of 95 accepts it and
    // rejects the bare picture.
    EXPECT_GT(brightest, 95) << "a half-white thirds line over the blue picture";
    // Row 250 is between the crop's lower edge at 180 and the thirds line at 300, so the plain 52
    // should show.
    EXPECT_LT(At(400, 250)[0], 80) << "the picture between the lines";
}

TEST_F(OverlayPictureTest, TransformOverlayWithAKeyframedPath) {
    auto transformer = AddTransformer();
    transformer->GetWidthFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.3));
    transformer->GetHeightFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.3));
    auto anchor = transformer->GetAnchorPositionSetting();
    const PairF keys[] = {P(0.3, 0.3), P(0.5, 0.6), P(0.7, 0.4)};
    // Keys at times 0, 5 and 10, which span the transformer's whole duration.
    for (int i = 0; i < 3; ++i) {
        anchor->AddKeyframe(TimeKey(i * 5.0));
        anchor->SetValue(TimeKey(i * 5.0), keys[i]);
    }
    host->SetActiveEffect(transformer, target);
    auto* control = dynamic_cast<GLTransformCtrl*>(host->GetActiveControl());
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(control->GetKeyPoints().size(), 3u);
    Paint(control, "transform_overlay_path");
    // Key points: white diamonds with a green centre for the selected one (at the edit time 0), dark
    // centres for the others; the path between them in yellow.
    auto white = [](const Px& p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; };
    // Four pixels above the point is still on the white diamond but outside its coloured centre.
    for (const PairF& k : keys) EXPECT_TRUE(Near(k.x.value * kW, k.y.value * kH + 4, 1, white));
    EXPECT_TRUE(Near(keys[0].x.value * kW, keys[0].y.value * kH, 1, Green));
    auto yellow = [](const Px& p) { return p[0] > 200 && p[1] > 200 && p[2] < 80; };
    int pathPixels = 0;
    // Columns from about 448 to 576 lie between the first two keys at 384 and 640, so the diamonds
    // do not count. An unbroken path crosses some 128 columns; asking for more than 20 leaves room
    // for blended pixels that miss the colour limits.
    for (int x = static_cast<int>(0.35 * kW); x < static_cast<int>(0.45 * kW); ++x)
        for (int y = 0; y < kH; ++y) pathPixels += yellow(At(x, y)) ? 1 : 0;
    EXPECT_GT(pathPixels, 20) << "the motion path between the first two keys";
}

// The block was trimmed so that the setting's valid range ends half-way through the second segment
// (times 5 to 10 of 0 to 10, valid up to 7.5): the path is drawn up to that time, not on to the third
// key, and the key outside the range is not drawn.
TEST_F(OverlayPictureTest, AMotionPathSegmentHalfOutsideTheValidRangeIsDrawnUpToItsEnd) {
    auto transformer = AddTransformer();
    transformer->GetWidthFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.3));
    transformer->GetHeightFactorSetting()->SetValue(TimeKey(0.0), ValueKey(0.3));
    auto anchor = transformer->GetAnchorPositionSetting();
    // The last two keys share a height, so the second segment is level and its x alone tells how
    // far it was drawn.
    const PairF keys[] = {P(0.3, 0.3), P(0.5, 0.6), P(0.9, 0.6)};
    for (int i = 0; i < 3; ++i) {
        anchor->AddKeyframe(TimeKey(i * 5.0));
        anchor->SetValue(TimeKey(i * 5.0), keys[i]);
    }
    // The stored form is the one way a setting takes a valid range other than its whole duration
    // besides the block's own cuts.
    rapidjson::Document document;
    // The JSON value takes its memory from `document`, which must live as long as `stored` is
    // used.
    rapidjson::Value stored = anchor->Serialize(document);
    ASSERT_TRUE(stored.IsObject() && stored.HasMember("EffectSetting")) << JsonToString(stored);
    // A reference into `stored`, so changing validEnd here changes what is read back below.
    rapidjson::Value& base = stored["EffectSetting"]["EffectSettingBase"];
    ASSERT_TRUE(base.HasMember("validEnd")) << JsonToString(stored);
    base["validEnd"].SetDouble(7.5);
    ASSERT_TRUE(anchor->Unserialize(stored));
    // The end itself still counts as valid; these two checks confirm that the edited range took
    // effect before anything is painted.
    ASSERT_TRUE(anchor->IsInValidRange(TimeKey(7.5)));
    ASSERT_FALSE(anchor->IsInValidRange(TimeKey(8.0)));

    host->SetActiveEffect(transformer, target);
    auto* control = dynamic_cast<GLTransformCtrl*>(host->GetActiveControl());
    ASSERT_NE(control, nullptr);
    // The range limits what is drawn, not the list: the third key is still among the points.
    ASSERT_EQ(control->GetKeyPoints().size(), 3u);
    Paint(control, "transform_overlay_path_valid_range");
    // Yellow, also where a thin line falls between two pixel rows (the picture's red and green stay
    // below 100 and its blue above 100).
    auto yellow = [](const Px& p) { return p[0] > 120 && p[1] > 120 && p[2] < 90; };
    auto white = [](const Px& p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; };
    // Counts over the full height in a band of columns, so the caller has to choose bands free of
    // other yellow marks.
    const auto pathPixels = [&](double from, double to) {
        int n = 0;
        for (int x = static_cast<int>(from * kW); x < static_cast<int>(to * kW); ++x)
            for (int y = 0; y < kH; ++y) n += yellow(At(x, y)) ? 1 : 0;
        return n;
    };
    EXPECT_GT(pathPixels(0.35, 0.45), 20) << "the first segment, whole";
    // With even motion the path reaches x 0.7 at time 7.5. This band ends before that point, and
    // the next one, 0.75 to 0.88, starts after it and stops short of the third key at 0.9.
    EXPECT_GT(pathPixels(0.55, 0.65), 20) << "the second segment up to the end of the valid range";
    EXPECT_EQ(pathPixels(0.75, 0.88), 0) << "nothing past the end of the valid range";
    EXPECT_TRUE(Near(keys[1].x.value * kW, keys[1].y.value * kH + 4, 1, white));
    // A wider radius than for the visible key makes the check for absence stricter.
    EXPECT_FALSE(Near(keys[2].x.value * kW, keys[2].y.value * kH + 4, 2, white)) << "the key outside";
}
