/*
 * Runs the transformer's filter on the GL device, reads the output frame back and checks its
 * pixels against known positions and colours. Each test makes an effect with a fixed source size,
 * uploads a picture whose colours reveal where each part came from, and sets the transform through
 * the effect's settings. Placement is checked with a four-coloured picture for fit, flips and
 * quarter turns, and with a colour ramp against an inverse mapping computed on the CPU. Row 0 is
 * the bottom row throughout, so +y is up.
 */
#include <cmath>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "src/gl/frames/VideoFrame.h"
#include "EffectGLHarness.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/effects/geometry/EffectRenderInfo.h"
#include "src/effects/geometry/Transformer/Transformer.h"
#include "src/effects/geometry/Transformer/TransformerResource.h"
#include "src/foundation/utils/HostServices.h"

namespace {

const TimeKey kT0(0.0);

// Clearing the host callbacks first keeps an earlier test's configuration out of the new effect.
// The resource is held by a shared_ptr because CreateEffect throws bad_weak_ptr on one that is
// not. The size override supplies the source aspect that a stream would otherwise give.
std::shared_ptr<Transformer> Make(const PairF& source) {
    SetHostCallbacks(nullptr);
    static auto resource = std::make_shared<TransformerResource>();
    auto t = std::dynamic_pointer_cast<Transformer>(resource->CreateEffect(nullptr));
    t->SetSourceSizeOverride(source);
    return t;
}

// Four quadrants: red bottom-left, green bottom-right, blue top-left, white top-right (row 0 at the
// bottom).
RgbaPicture Quadrants(int w, int h) {
    RgbaPicture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = p.At(x, y);
            // Blue fills the whole top half and red and green each add one top quarter only on the
            // right, so the top right has all three and is white. In a 40 x 40 picture (0, 0) is
            // red and (20, 20) is already white.
            const bool right = x >= w / 2, top = y >= h / 2;
            px[0] = (!top && !right) || (top && right) ? 255 : 0;
            px[1] = (!top && right) || (top && right) ? 255 : 0;
            px[2] = top ? 255 : 0;
            px[3] = 255;
        }
    return p;
}

bool Is(const uint8_t* px, int r, int g, int b) {
    return std::abs(px[0] - r) <= 2 && std::abs(px[1] - g) <= 2 && std::abs(px[2] - b) <= 2 && px[3] >= 253;
}

class TransformerRender : public EffectGLTest {
protected:
    // Canvas and render size are equal, so canvas fractions turn into output pixels without a
    // further scale.
    std::shared_ptr<EffectRenderInfo> RenderInfo(int w, int h) {
        auto r = std::make_shared<EffectRenderInfo>(device, pool);
        r->canvasSize = {w, h};
        r->renderSize = {w, h};
        return r;
    }
};

TEST_F(TransformerRender, FourByThreeLandsCentredAndLetterboxed) {
    // Texels no larger than output pixels, so the painter's hard border (half a texel) stays within
    // the one-pixel tolerance.
    auto t = Make(PairF(320.0, 240.0));
    auto r = RenderInfo(320, 180);
    auto input = Upload(Quadrants(320, 240));
    // The output starts at 8 x 8 on purpose: filter has to bring it to the render size, which the
    // checks on width and height below confirm.
    auto output = EmptyFrame(8, 8);
    ASSERT_TRUE(t->filter(r, nullptr, {input}, output));
    EXPECT_EQ(r->currentFrame, input);
    // A 4:3 source on a 16:9 canvas takes (4/3) / (16/9) = 0.75 of the width at full height.
    EXPECT_NEAR(r->displayRect.sizeW.value, 0.75, 1e-9);
    const RgbaPicture out = ReadBack(output);
    ASSERT_EQ(out.width, 320);
    ASSERT_EQ(out.height, 180);
    // 0.75 of 320 = 240 columns, from 40 to 279.
    bool ok = true;
    for (int y : {10, 90, 170}) {
        ok &= out.At(38, y)[3] == 0 && out.At(281, y)[3] == 0;
        ok &= out.At(41, y)[3] == 255 && out.At(278, y)[3] == 255;
    }
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Is(out.At(60, 20), 255, 0, 0));
    EXPECT_TRUE(Is(out.At(260, 20), 0, 255, 0));
    EXPECT_TRUE(Is(out.At(60, 160), 0, 0, 255));
    EXPECT_TRUE(Is(out.At(260, 160), 255, 255, 255));
    if (!ok || HasFailure()) SavePng(out, "transformer_letterbox_actual");
}

// One effect and one output frame serve all three cases, so each setting is put back before the
// next is changed; otherwise the transforms would add up.
TEST_F(TransformerRender, FlipsAndQuarterTurnPutKnownPixels) {
    auto r = RenderInfo(200, 200);
    auto input = Upload(Quadrants(40, 40));
    auto t = Make(PairF(40.0, 40.0));
    t->GetHFlipSetting()->SetValue(kT0, true);
    auto output = EmptyFrame(1, 1);
    ASSERT_TRUE(t->filter(r, nullptr, {input}, output));
    RgbaPicture out = ReadBack(output);
    EXPECT_TRUE(Is(out.At(20, 20), 0, 255, 0));  // mirrored: green bottom-left
    EXPECT_TRUE(Is(out.At(180, 180), 0, 0, 255));

    t->GetHFlipSetting()->SetValue(kT0, false);
    t->GetVFlipSetting()->SetValue(kT0, true);
    ASSERT_TRUE(t->filter(r, nullptr, {input}, output));
    out = ReadBack(output);
    EXPECT_TRUE(Is(out.At(20, 20), 0, 0, 255));  // blue comes down

    t->GetVFlipSetting()->SetValue(kT0, false);
    t->GetCenterRotationSetting()->SetValue(kT0, ValueKey(90.0));
    ASSERT_TRUE(t->filter(r, nullptr, {input}, output));
    out = ReadBack(output);
    // A quarter turn toward +y: bottom-left red goes to bottom-right.
    EXPECT_TRUE(Is(out.At(180, 20), 255, 0, 0));
    EXPECT_TRUE(Is(out.At(180, 180), 0, 255, 0));
    EXPECT_TRUE(Is(out.At(20, 20), 0, 0, 255));
    if (HasFailure()) SavePng(out, "transformer_turn_actual");
}

// Each call lacks one thing: input, output, render info, a texture on either side, or a usable
// width. The render size is spoiled last because the calls share r.
TEST_F(TransformerRender, MissingFramesOrSizesAnswerFalse) {
    auto t = Make(PairF(40.0, 40.0));
    auto r = RenderInfo(100, 100);
    auto input = Upload(Quadrants(8, 8));
    auto output = EmptyFrame(4, 4);
    EXPECT_FALSE(t->filter(r, nullptr, {}, output));
    EXPECT_FALSE(t->filter(r, nullptr, {input}, nullptr));
    EXPECT_FALSE(t->filter(nullptr, nullptr, {input}, output));
    EXPECT_FALSE(t->filter(r, nullptr, {std::make_shared<VideoFrame>()}, output));
    EXPECT_FALSE(t->filter(r, nullptr, {input}, std::make_shared<VideoFrame>()));
    r->renderSize = {0, 100};
    EXPECT_FALSE(t->filter(r, nullptr, {input}, output));
    int w = 0, h = 0;
    output->GetTexture()->GetSize(w, h);
    EXPECT_EQ(w, 4);  // untouched
}

// A smooth picture placed by a turned, scaled and mirrored transform, against the placement computed
// here from the model: every pixel well inside the frame within 2 levels.
TEST_F(TransformerRender, ReferencePictureTurnedScaledAndMirrored) {
    const int tw = 1280, th = 720, W = 640, H = 360;
    RgbaPicture picture(tw, th);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            uint8_t* p = picture.At(x, y);
            // Red encodes the column and green the row, so an output colour tells which texel it
            // came from. One level is about 5 texels across.
            p[0] = static_cast<uint8_t>(std::lround(x * 255.0 / (tw - 1)));
            p[1] = static_cast<uint8_t>(std::lround(y * 255.0 / (th - 1)));
            p[2] = 128;
            p[3] = 255;
        }
    auto t = Make(PairF(tw, th));
    t->GetAnchorPositionSetting()->SetValue(kT0, PairF(0.45, 0.55));
    t->GetCenterRotationSetting()->SetValue(kT0, ValueKey(30.0));
    t->GetWidthFactorSetting()->SetValue(kT0, ValueKey(0.7));
    t->GetHeightFactorSetting()->SetValue(kT0, ValueKey(0.6));
    t->GetHFlipSetting()->SetValue(kT0, true);
    auto r = RenderInfo(W, H);
    auto output = EmptyFrame(1, 1);
    ASSERT_TRUE(t->filter(r, nullptr, {Upload(picture)}, output));
    const RgbaPicture out = ReadBack(output);
    SavePng(out, "transformer_reference");
    // Turning has to happen in square units, so x distances are multiplied by the canvas aspect
    // before the rotation and divided by it afterwards.
    const double rho = double(W) / H, phi = 30.0 * M_PI / 180.0;
    // Source and canvas are both 16:9, so the fitted size is 1 and the factors are the whole size.
    // The minus sign on sx is the horizontal flip.
    const double cx = 0.45, cy = 0.55, sx = -0.7, sy = 0.6;
    int checked = 0, bad = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Goes backwards from the output pixel's centre: subtract the frame centre, turn by
            // -30 degrees, divide by the size, and u and v are the source position from 0 to 1.
            const double px = (x + 0.5) / W, py = (y + 0.5) / H;
            const double dx = (px - cx) * rho, dy = py - cy;
            const double rx = (dx * std::cos(-phi) - dy * std::sin(-phi)) / rho;
            const double ry = dy * std::cos(-phi) + dx * std::sin(-phi);
            const double u = rx / sx + 0.5, v = ry / sy + 0.5;
            // Distance to the nearer side edge in output pixels. The frame is 0.7 * 640 = 448
            // wide, so u = 0.01 is 4.48 pixels in and is checked; outside the frame the value is
            // negative.
            const double mu = std::min(u, 1.0 - u) * tw * std::abs(sx) * W / tw;
            const double mv = std::min(v, 1.0 - v) * th * sy * H / th;
            if (mu < 4.0 || mv < 4.0) continue;  // outside, or on the smoothed border
            ++checked;
            // The half texel shift turns a position into a texel index: u = 0.5 gives 639.5 and a
            // red of 127.5.
            const double er = (u * tw - 0.5) * 255.0 / (tw - 1), eg = (v * th - 0.5) * 255.0 / (th - 1);
            const uint8_t* a = out.At(x, y);
            if (std::abs(a[0] - er) > 2.0 || std::abs(a[1] - eg) > 2.0 || std::abs(a[2] - 128) > 2) ++bad;
        }
    // Guards against a check that skips nearly everything; the frame covers about 448 x 216 pixels
    // before the canvas cuts it.
    EXPECT_GT(checked, 20000);
    EXPECT_EQ(bad, 0) << "of " << checked;
}

}  // namespace
