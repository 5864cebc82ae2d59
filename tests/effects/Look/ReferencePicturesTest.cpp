// A 640 x 360 test picture through each look effect, compared with an expectation computed here on the
// processor from the effect's formula. The results stay in build/tests/output/effects as
// "reference_*.png" for a person to look at.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "src/gl/frames/VideoFrame.h"
#include "EffectGLHarness.h"
#include "LookExpect.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/ColorValuePair.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/effects/look/Background/BlockBGP.h"
#include "src/effects/look/Background/BlockBGPResource.h"
#include "src/effects/look/DenoiseAI/DenoiseAI.h"
#include "src/effects/look/DenoiseAI/DenoiseAIResource.h"
#include "src/effects/lut/LUTResource.h"
#include "src/effects/lut/VideoLUT.h"
#include "src/effects/look/Sharpen/Sharpen.h"
#include "src/effects/look/Sharpen/SharpenResource.h"
#include "src/effects/look/Vignetter/Vignetter.h"
#include "src/effects/look/Vignetter/VignetterResource.h"
#include "src/foundation/utils/Geometry.h"

using namespace lookexpect;
namespace fs = std::filesystem;

namespace {

constexpr int kW = 640, kH = 360;

// A landscape: a sky gradient, a sun, two hills, a striped field and a dark frame line.
RgbaPicture Landscape() {
    RgbaPicture p(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double v = 1.0 - (y + 0.5) / kH;  // 0 at the top of the picture
            double r = 0.35 + 0.4 * v, g = 0.55 + 0.3 * v, b = 0.9;
            if (std::hypot(x - 470.0, kH - 1 - y - 90.0) < 38.0) r = 1.0, g = 0.85, b = 0.3;
            const double hill1 = 230 + 40 * std::sin(x / 70.0), hill2 = 270 + 25 * std::sin(x / 45.0 + 1.0);
            const double top = kH - 1 - y;  // rows from the top
            if (top > hill1) r = 0.25, g = 0.5, b = 0.2;
            if (top > hill2) {
                const bool stripe = (x / 12 + static_cast<int>(top) / 12) % 2 == 0;
                r = stripe ? 0.55 : 0.45, g = stripe ? 0.45 : 0.35, b = 0.15;
            }
            if (x < 3 || y < 3 || x >= kW - 3 || y >= kH - 3) r = g = b = 0.1;
            uint8_t* px = p.At(x, y);
            px[0] = static_cast<uint8_t>(std::lround(r * 255));
            px[1] = static_cast<uint8_t>(std::lround(g * 255));
            px[2] = static_cast<uint8_t>(std::lround(b * 255));
            px[3] = 255;
        }
    return p;
}

// The picture with Gaussian noise of sigma 10 levels (fixed seed).
RgbaPicture Noisy(const RgbaPicture& clean) {
    RgbaPicture p = clean;
    std::mt19937 random(2026);
    std::normal_distribution<double> noise(0.0, 10.0);
    for (size_t i = 0; i < p.pixels.size(); ++i)
        if (i % 4 != 3)
            p.pixels[i] = static_cast<uint8_t>(std::clamp(p.pixels[i] + noise(random), 0.0, 255.0));
    return p;
}

// A warm look: a gentle S-curve on each channel, red lifted, blue lowered.
std::array<double, 3> Look(double r, double g, double b) {
    auto s = [](double v) { return v + 0.15 * std::sin(2.0 * 3.14159265358979 * v) * -0.5 + 0.0; };
    return {std::clamp(s(r) * 1.05 + 0.02, 0.0, 1.0), std::clamp(s(g), 0.0, 1.0),
            std::clamp(s(b) * 0.9, 0.0, 1.0)};
}

// Trilinear interpolation in a table of edge n sampled from Look on 0..1.
std::array<double, 3> Trilinear(int n, double r, double g, double b) {
    const double in[3] = {r, g, b};
    int lo[3];
    double f[3];
    for (int c = 0; c < 3; ++c) {
        const double p = std::clamp(in[c], 0.0, 1.0) * (n - 1);
        lo[c] = std::min(static_cast<int>(std::floor(p)), n - 2);
        f[c] = p - lo[c];
    }
    std::array<double, 3> out{0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
        double w = 1.0;
        double at[3];
        for (int c = 0; c < 3; ++c) {
            const int bit = (corner >> c) & 1;
            w *= bit ? f[c] : 1.0 - f[c];
            at[c] = static_cast<double>(lo[c] + bit) / (n - 1);
        }
        const auto v = Look(at[0], at[1], at[2]);
        for (int c = 0; c < 3; ++c) out[c] += w * v[c];
    }
    return out;
}

class ReferencePictures : public EffectGLTest {
protected:
    // Saves the result and checks it within `tolerance` levels; answers the worst difference.
    template <typename Expect>
    int Check(const RgbaPicture& out, const std::string& name, int tolerance, Expect expect) {
        SavePng(out, "reference_" + name);
        int wx = 0, wy = 0;
        const int worst = WorstDifference(out, expect, &wx, &wy);
        EXPECT_LE(worst, tolerance) << name << " at " << wx << "," << wy;
        return worst;
    }
};

}  // namespace

TEST_F(ReferencePictures, LandscapeThroughEachEffect) {
    const RgbaPicture landscape = Landscape();
    SavePng(landscape, "reference_input");
    auto input = Upload(landscape);

    {  // LUT: a 17-point warm look, expected by trilinear interpolation of the same table.
        const fs::path cube =
            fs::temp_directory_path() / ("pm_reference_look_" + std::to_string(::getpid()) + ".cube");
        std::ofstream file(cube);
        file.precision(9);
        file << "LUT_3D_SIZE 17\n";
        for (int b = 0; b < 17; ++b)
            for (int g = 0; g < 17; ++g)
                for (int r = 0; r < 17; ++r) {
                    const auto v = Look(r / 16.0, g / 16.0, b / 16.0);
                    file << v[0] << " " << v[1] << " " << v[2] << "\n";
                }
        file.close();
        static auto chain = std::make_shared<LUTResource>(kResourceEffect, "chain", "chain", "", "");
        auto effect = std::dynamic_pointer_cast<VideoLUT>(chain->CreateEffect(nullptr));
        ASSERT_TRUE(effect->SetLUT(TimeKey(0.0), std::make_shared<LUTResource>(kResourceBlockLut, "warm",
                                                                               "warm", cube.string(), "")));
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
        Check(ReadBack(output), "lut", 2, [&](int x, int y) {
            const uint8_t* p = landscape.At(x, y);
            const auto v = Trilinear(17, p[0] / 255.0, p[1] / 255.0, p[2] / 255.0);
            return Colour{v[0], v[1], v[2], 1.0};
        });
    }
    {  // Vignette: darkened border, soft edge.
        static auto resource = std::make_shared<VignetterResource>();
        auto effect = std::dynamic_pointer_cast<Vignetter>(resource->CreateEffect(nullptr));
        effect->GetAmountSetting()->SetValue(TimeKey(0.0), ValueKey(-80.0));
        effect->GetSizeSetting()->SetValue(TimeKey(0.0), ValueKey(60.0));
        effect->GetFeatherSetting()->SetValue(TimeKey(0.0), ValueKey(70.0));
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
        Check(ReadBack(output), "vignette", 1,
              [&](int x, int y) { return ExpectVignette(landscape, x, y, -80, 60, 0, 70, 0); });
    }
    {  // Sharpen at 10: a 9 x 9 kernel whose offsets lie off the texel edges.
        static auto resource = std::make_shared<SharpenResource>();
        auto effect = std::dynamic_pointer_cast<Sharpen>(resource->CreateEffect(nullptr));
        effect->GetValueSetting()->SetValue(TimeKey(0.0), ValueKey(10.0));
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));
        const RgbaPicture out = ReadBack(output);
        SavePng(out, "reference_sharpen");
        EXPECT_LE(WorstOutside(out, [&](int x, int y) { return ExpectSharpen(landscape, x, y, 10.0); }), 1);
    }
    {  // Denoise at its defaults on a noisy copy.
        const RgbaPicture noisy = Noisy(landscape);
        SavePng(noisy, "reference_noisy");
        auto noisyInput = Upload(noisy);
        static auto resource = std::make_shared<DenoiseAIResource>();
        auto effect = std::dynamic_pointer_cast<DenoiseAI>(resource->CreateEffect(nullptr));
        effect->GetEnabledSetting()->SetValue(TimeKey(0.0), true);
        auto output = EmptyFrame(4, 4);
        ASSERT_TRUE(effect->filter(info, nullptr, {noisyInput}, output));
        const RgbaPicture out = ReadBack(output);
        Check(out, "denoise", 1, [&](int x, int y) { return ExpectDenoise(noisy, x, y, 1, 3, 10.0); });
        // The filter brings the picture nearer the clean one.
        auto error = [&](const RgbaPicture& p) {
            double sum = 0.0;
            for (size_t i = 0; i < p.pixels.size(); ++i)
                if (i % 4 != 3) sum += std::abs(p.pixels[i] - landscape.pixels[i]);
            return sum / (p.pixels.size() * 3 / 4);
        };
        EXPECT_LT(error(out), error(noisy) * 0.8);
    }
}

TEST_F(ReferencePictures, GradientBackgroundUnderARotatedPicture) {
    // The picture turned by 15 degrees about its centre (nearest sampling), transparent outside.
    const RgbaPicture landscape = Landscape();
    RgbaPicture turned(kW, kH);
    const double a = 15.0 * 3.14159265358979 / 180.0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double dx = x + 0.5 - kW / 2.0, dy = y + 0.5 - kH / 2.0;
            const double sx = dx * std::cos(a) + dy * std::sin(a) + kW / 2.0;
            const double sy = -dx * std::sin(a) + dy * std::cos(a) + kH / 2.0;
            const int ix = static_cast<int>(std::floor(sx * 0.8 + kW * 0.1)),
                      iy = static_cast<int>(std::floor(sy * 0.8 + kH * 0.1));
            if (sx < 0 || sy < 0 || sx >= kW || sy >= kH) continue;
            std::copy_n(landscape.At(ix, iy), 4, turned.At(x, y));
        }
    info->renderBackground = true;
    info->renderSize = {kW, kH};
    auto input = Upload(turned);
    static auto resource = std::make_shared<BlockBGPResource>();
    auto effect = std::dynamic_pointer_cast<BlockBGP>(resource->CreateEffect(nullptr));
    ASSERT_TRUE(effect->SetPattern(BlockBGP::kPatternColor));
    ColorValuePair pair;
    pair.changingGradual = true;
    pair.rotate = ValueKey(30.0);
    pair.start = ColorValue(250, 120, 40, 255);
    pair.end = ColorValue(40, 60, 200, 255);
    effect->GetColorSetting()->SetValue(TimeKey(0.0), pair);
    auto output = EmptyFrame(4, 4);
    ASSERT_TRUE(effect->filter(info, nullptr, {input}, output));

    // The gradient's u at a pixel: the pixel on the plane z = 0 seen by the 90-degree camera at
    // z = 1, taken back through the quad's turn by 30 degrees and its scale (cover scale x aspect).
    const double aspect = static_cast<double>(kW) / kH;
    const PairF cover = CoverScale(PairF(kW, kH), PairF(kW, kH), ValueKey(30.0));
    const double t = 30.0 * 3.14159265358979 / 180.0;
    Check(ReadBack(output), "background", 2, [&](int x, int y) {
        const double wx = (2.0 * (x + 0.5) / kW - 1.0) * aspect, wy = 2.0 * (y + 0.5) / kH - 1.0;
        const double qx = (wx * std::cos(t) + wy * std::sin(t)) / (cover.x.value * aspect);
        const double u = std::clamp((qx + 1.0) / 2.0, 0.0, 1.0);
        Colour background{(250 + (40 - 250) * u) / 255.0, (120 + (60 - 120) * u) / 255.0,
                          (40 + (200 - 40) * u) / 255.0, 1.0};
        const uint8_t* top = turned.At(x, y);
        if (top[3] == 0) return background;
        return Colour{top[0] / 255.0, top[1] / 255.0, top[2] / 255.0, 1.0};
    });
}
