/*
 * Checks the lens correction against the same radial model worked out on the CPU. A pixel at
 * distance q from the centre, as a share of the half diagonal, should show the input at its own
 * offset times 1 + kK1 * q^2 + k2 * q^4, where k2 is the adjust value. The inputs are ramps whose
 * colours encode position, so a read-back colour tells where the shader sampled. The effect starts
 * switched off, so the render tests enable it first.
 */
#include <cmath>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "src/gl/frames/VideoFrame.h"
#include "EffectGLHarness.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/effects/geometry/LensCorrection/LensCorrection.h"
#include "src/effects/geometry/LensCorrection/LensCorrectionResource.h"

namespace {

// A radial test pattern: each pixel's red and green hold its x and y (0..255 over the width and height).
RgbaPicture Ramp(int w, int h) {
    // Both sides must be at least 2, because the ramps divide by w - 1 and h - 1 to reach exactly
    // 255 at the last pixel.
    RgbaPicture p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* px = p.At(x, y);
            px[0] = static_cast<uint8_t>(x * 255 / (w - 1));
            px[1] = static_cast<uint8_t>(y * 255 / (h - 1));
            px[2] = 0;
            px[3] = 255;
        }
    }
    return p;
}

std::shared_ptr<LensCorrection> MakeEffect() {
    // Created on the first call and shared by the effects of all tests here.
    static auto resource = std::make_shared<LensCorrectionResource>();
    return std::dynamic_pointer_cast<LensCorrection>(resource->CreateEffect(nullptr));
}

TEST(LensCorrectionSettings, IdsRangesAndClone) {
    auto effect = MakeEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->IsBuiltIn());
    EXPECT_EQ(effect->GetResourceUuid(), "LensCorrection");
    ASSERT_NE(effect->GetEnabledSetting(), nullptr);
    ASSERT_NE(effect->GetAdjustValueSetting(), nullptr);
    EXPECT_EQ(effect->GetEnabledSetting()->GetId(), "LensCorrectionEnabled");
    EXPECT_FALSE(effect->GetEnabledSetting()->GetValue(TimeKey(0.0)));
    EXPECT_FLOAT_EQ(effect->GetAdjustValueSetting()->GetValue(TimeKey(0.0)), 0.022f);
    effect->GetAdjustValueSetting()->SetValue(TimeKey(0.0), 0.5f);
    auto clone = std::dynamic_pointer_cast<LensCorrection>(effect->Clone(nullptr));
    ASSERT_NE(clone, nullptr);
    // Written at 0 and read at 3: without keyframes the value holds for other times too.
    EXPECT_FLOAT_EQ(clone->GetAdjustValueSetting()->GetValue(TimeKey(3.0)), 0.5f);
}

class LensCorrectionRender : public EffectGLTest {};

TEST_F(LensCorrectionRender, OffOrMissingFramesAnswerFalse) {
    auto effect = MakeEffect();
    auto input = Upload(Ramp(16, 8));
    auto output = EmptyFrame(4, 4);
    // Fails because the effect is off by default, although the frames are complete.
    EXPECT_FALSE(effect->filter(info, nullptr, {input}, output));
    // Switched on so that each refusal below comes from the argument that is missing: no input, no
    // output, no render info, and a frame that was not taken from the pool.
    effect->GetEnabledSetting()->SetValue(TimeKey(0.0), true);
    EXPECT_FALSE(effect->filter(info, nullptr, {}, output));
    EXPECT_FALSE(effect->filter(info, nullptr, {input}, nullptr));
    EXPECT_FALSE(effect->filter(nullptr, nullptr, {input}, output));
    EXPECT_FALSE(effect->filter(info, nullptr, {std::make_shared<VideoFrame>()}, output));
}

TEST_F(LensCorrectionRender, SamplesAlongTheRayAtTheModelRadiusAndKeepsTheInputSize) {
    const int w = 64, h = 48;
    const RgbaPicture ramp = Ramp(w, h);
    auto effect = MakeEffect();
    effect->GetEnabledSetting()->SetValue(TimeKey(0.0), true);
    // With the adjust value at 0 the fourth-power term drops out, which leaves kK1 to be checked
    // alone.
    effect->GetAdjustValueSetting()->SetValue(TimeKey(0.0), 0.0f);
    // Differs from both the 64 x 48 input and the 10 x 10 output, so the size checks below show
    // that the result takes the input's size.
    info->renderSize = {300, 200};
    info->canvasSize = {300, 200};
    auto input = Upload(ramp);
    auto output = EmptyFrame(10, 10);
    ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
    const RgbaPicture out = ReadBack(output);
    ASSERT_EQ(out.width, w);
    ASSERT_EQ(out.height, h);
    bool ok = true;
    // Half the diagonal, the radius at which q is 1: for 64 x 48 it is 80 / 2 = 40.
    const double r0 = std::sqrt(double(w) * w + double(h) * h) / 2.0;
    for (int y = 0; y < h; y += 3) {
        for (int x = 0; x < w; x += 3) {
            // Offsets run from the picture's centre to the pixel's centre, hence the added half.
            const double dx = (x + 0.5) - w / 2.0, dy = (y + 0.5) - h / 2.0;
            const double rt = std::sqrt(dx * dx + dy * dy);
            const double q = rt / r0;
            const double scale = 1.0 + LensCorrection::kK1 * q * q;
            const double sx = w / 2.0 + dx * scale, sy = h / 2.0 + dy * scale;
            // nearest texel of the sample position, read from the ramp's own values
            const int ix = std::min(w - 1, std::max(0, static_cast<int>(std::floor(sx))));
            const int iy = std::min(h - 1, std::max(0, static_cast<int>(std::floor(sy))));
            const uint8_t* e = ramp.At(ix, iy);
            const uint8_t* a = out.At(x, y);
            // one texel of slack either way on the ramp's step plus one level
            const int stepX = 255 / (w - 1) + 2, stepY = 255 / (h - 1) + 2;
            // For 64 x 48 the limits are 4 + 2 = 6 levels for x and 5 + 2 = 7 for y.
            if (std::abs(int(a[0]) - int(e[0])) > stepX || std::abs(int(a[1]) - int(e[1])) > stepY) {
                ADD_FAILURE() << "pixel " << x << "," << y << " got " << int(a[0]) << "," << int(a[1])
                              << " expected " << int(e[0]) << "," << int(e[1]);
                ok = false;
            }
        }
    }
    // The centre samples itself.
    const uint8_t* c = out.At(w / 2, h / 2);
    // Pixel (32, 24) lies half a pixel off the true centre, so a step of the ramp is allowed here
    // too.
    EXPECT_LE(std::abs(int(c[0]) - int(ramp.At(w / 2, h / 2)[0])), 255 / (w - 1) + 1);
    EXPECT_LE(std::abs(int(c[1]) - int(ramp.At(w / 2, h / 2)[1])), 255 / (h - 1) + 1);
    if (!ok) SavePng(out, "lens_correction_k2_0_actual");
}

TEST_F(LensCorrectionRender, ReferencePictureAtDefaultCoefficient) {
    const int w = 1280, h = 720;
    RgbaPicture picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = picture.At(x, y);
            const bool grid = (x % 80) < 4 || (y % 80) < 4;
            p[0] = grid ? 255 : static_cast<uint8_t>(x * 255 / (w - 1));
            p[1] = grid ? 255 : static_cast<uint8_t>(y * 255 / (h - 1));
            p[2] = grid ? 255 : 64;
            p[3] = 255;
        }
    auto effect = MakeEffect();
    effect->GetEnabledSetting()->SetValue(TimeKey(0.0), true);
    auto output = EmptyFrame(1, 1);
    ASSERT_TRUE(effect->filter(info, nullptr, {Upload(picture)}, output));
    const RgbaPicture out = ReadBack(output);
    ASSERT_EQ(out.width, w);
    // Written on every run, not just after a failure, so the result can be looked at.
    SavePng(out, "lens_correction_reference");
    // Away from grid lines, the ramp channels follow the model within 2 levels plus the ramp's step.
    const double r0 = std::sqrt(double(w) * w + double(h) * h) / 2.0;
    int bad = 0;
    // The steps 53 and 61 share no factor with 80, so the samples do not keep landing on the same
    // part of a grid cell.
    for (int y = 7; y < h; y += 53)
        for (int x = 5; x < w; x += 61) {
            const double dx = (x + 0.5) - w / 2.0, dy = (y + 0.5) - h / 2.0;
            const double q2 = (dx * dx + dy * dy) / (r0 * r0);
            // 0.022 is the adjust value's default, which this test leaves untouched.
            const double f = 1.0 + LensCorrection::kK1 * q2 + 0.022 * q2 * q2;
            const double sx = w / 2.0 + dx * f, sy = h / 2.0 + dy * f;
            const int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
            // Skips samples on a line or within 2 pixels of one, where filtering could mix in
            // white: column 81 gives 1 and is skipped, column 86 gives 6 and is compared.
            if ((ix % 80) < 6 || (iy % 80) < 6 || (ix % 80) > 77 || (iy % 80) > 77) continue;
            const uint8_t* a = out.At(x, y);
            if (std::abs(int(a[0]) - int(picture.At(ix, iy)[0])) > 2 ||
                std::abs(int(a[1]) - int(picture.At(ix, iy)[1])) > 2)
                ++bad;
        }
    EXPECT_EQ(bad, 0);
}

}  // namespace
