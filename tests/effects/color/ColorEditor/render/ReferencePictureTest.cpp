// A 640 x 360 test scene graded four ways and by two editors of a multi-colour effect, each compared
// with the reference formulas; the pictures stay in build/tests/output/effects for a person to see.

#include <functional>

#include <gtest/gtest.h>

#include "ColorReference.h"
#include "src/gl/frames/VideoFrame.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/effects/color/ColorEditor/HSLColors.h"
#include "src/effects/color/MultiColor/MultiColorResource.h"

using namespace colourref;

namespace {

// Grades a generated scene with real editors and checks all 230,400 pixels against CPU versions of
// the same grades. Each test sets up an effect and passes it to Check with a function from source
// colour to expected colour. Check renders, saves the pictures and counts the pixels that are too
// far off. The numbers in the expectation functions mirror the settings in the tests, so the two
// must be changed together.
constexpr int kW = 640, kH = 360;

Rgb Warm(const Rgb& src) {
    // Sampled once, on the first call, so the fixed curves must be loaded by then. Check calls
    // this only after the effect has rendered.
    static const std::vector<uint8_t> down[3] = {FixedCurves::Samples(FixedCurves::TempDownR_Curve),
                                                 FixedCurves::Samples(FixedCurves::TempDownG_Curve),
                                                 FixedCurves::Samples(FixedCurves::TempDownB_Curve)};
    Rgb out;
    // Temperature 60 moves each channel 60 % of the way to its curve: if the curve takes 0.5 to
    // 0.4, the result is 0.44.
    for (int c = 0; c < 3; ++c) out[c] = Clamp01(src[c] + (Lookup(down[c], src[c]) - src[c]) * 0.6);
    return out;
}

Rgb ContrastSaturation(const Rgb& src) {
    Rgb c = src;
    const double k = ContrastSlope(30);
    // Contrast comes first, and its result goes into HSY unclamped. Swapping the two steps would
    // give other colours.
    for (double& v : c) v = (v - 0.5) * k + 0.5;
    Rgb hsy = RgbToHsy(c);
    // Saturation 40 multiplies by 1.4: 0.5 becomes 0.7, and 0.8 would be 1.12 and is held at 1.
    hsy[1] = Clamp01(hsy[1] + hsy[1] * 0.4);
    return HsyToRgb(hsy);
}

const SmoothBezierCurve& SCurve() {
    static const SmoothBezierCurve curve = ToneCurve({{0.0, 0.0}, {0.25, 0.15}, {0.75, 0.85}, {1.0, 1.0}});
    return curve;
}

Rgb ApplySCurve(const Rgb& src) {
    return {Lookup(SCurve().samples, src[0]), Lookup(SCurve().samples, src[1]),
            Lookup(SCurve().samples, src[2])};
}

// Greens (hue 120, 60 wide, 30-degree soft edges) turned by 60 degrees towards cyan.
HSLColor GreenShift() {
    // Only hue fields are set. The expectation below counts on the default saturation and
    // luminance windows covering their whole range.
    HSLColor e;
    e.hue = 120;
    e.hueRange = 60;
    e.hueLeftGradientRange = 30;
    e.hueRightGradientRange = 30;
    e.hueOffset = 60;
    return e;
}

Rgb ApplyGreenShift(const Rgb& src) {
    const Rgb hsl = RgbToHsl(src);
    // Full weight runs from hue 90 to 150 and fades out at 60 and 180. Hue 75 has weight 0.5 and
    // turns to 105, while pure green at 120 turns to 180.
    const double r = Window(hsl[0], 120, 60, 30, 30, 360) * Window(hsl[1] * 100, 50, 100, 0, 0, 100) *
                     Window(hsl[2] * 100, 50, 100, 0, 0, 100);
    double hue = hsl[0] + 60 * r;
    if (hue > 360) hue -= 360;
    return HslToRgb({hue, hsl[1], hsl[2]});
}

class ReferencePictures : public EffectGLTest {
protected:
    // Renders with `effect`, saves the result and compares every pixel with `expect`.
    void Check(Effect& effect, const std::string& name, const std::function<Rgb(const Rgb&)>& expect) {
        const RgbaPicture scene = ReferenceScene(kW, kH);
        SavePng(scene, "colour_scene");
        auto input = Upload(scene);
        // Starts at 1 x 1, so the size checks below prove that the effect resized it.
        auto output = EmptyFrame(1, 1);
        ASSERT_TRUE(effect.filter(info, nullptr, {input}, output)) << name;
        const RgbaPicture out = ReadBack(output);
        ASSERT_EQ(out.width, kW);
        ASSERT_EQ(out.height, kH);
        SavePng(out, name);
        RgbaPicture want(kW, kH);
        int beyond = 0, worst = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The comparison uses the unrounded colour. Only the picture kept for saving is
                // rounded to bytes.
                const Rgb w = expect(FromBytes(scene.At(x, y)));
                uint8_t* px = want.At(x, y);
                for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(Level(w[c]));
                px[3] = 255;
                const int d = WorstDiff(out.At(x, y), w, 255);
                worst = std::max(worst, d);
                // Failures are counted and reported once after the loop, since a message per pixel
                // could run to hundreds of thousands.
                if (d > 2) ++beyond;
            }
        // The expected picture is written only on a mismatch, to be held beside the rendered one.
        if (beyond > 0) SavePng(want, name + "_expected");
        EXPECT_EQ(beyond, 0) << name << ": worst difference " << worst << " levels";
    }
};

}  // namespace

TEST_F(ReferencePictures, FourGradesOfTheScene) {
    auto warm = MakeEditor();
    warm->GetTemperatureSetting()->SetValue(TimeKey(0.0), ValueKey(60.0));
    Check(*warm, "colour_warm", Warm);

    auto punchy = MakeEditor();
    punchy->GetContrastSetting()->SetValue(TimeKey(0.0), ValueKey(30.0));
    punchy->GetSaturationSetting()->SetValue(TimeKey(0.0), ValueKey(40.0));
    Check(*punchy, "colour_contrast_saturation", ContrastSaturation);

    auto curved = MakeEditor();
    // All three channels need the curve, because ApplySCurve expects the same change in each.
    for (auto setting :
         {curved->GetRedCurveSetting(), curved->GetGreenCurveSetting(), curved->GetBlueCurveSetting()})
        setting->SetValue(TimeKey(0.0), SCurve());
    Check(*curved, "colour_s_curve", ApplySCurve);

    auto shifted = MakeEditor();
    HSLColors list;
    list.entries = {GreenShift()};
    shifted->GetHslSetting()->SetValue(TimeKey(0.0), list);
    Check(*shifted, "colour_hue_shift", ApplyGreenShift);
}

TEST_F(ReferencePictures, TwoEditorsOfAMultiColourEffect) {
    // Loads the curves before the resource and its first editor are made.
    FixedCurves::LoadOnce(PM_TEST_BIN_DIR);
    static auto resource = std::make_shared<MultiColorResource>();
    auto multi = std::dynamic_pointer_cast<MultiColor>(resource->CreateEffect(nullptr));
    auto warm = std::dynamic_pointer_cast<ColorEditor>(multi->GetChildEffects().front());
    warm->GetTemperatureSetting()->SetValue(TimeKey(0.0), ValueKey(60.0));
    auto curved = MakeEditor();
    for (auto setting :
         {curved->GetRedCurveSetting(), curved->GetGreenCurveSetting(), curved->GetBlueCurveSetting()})
        setting->SetValue(TimeKey(0.0), SCurve());
    // Half opacity for the upper editor is what makes the expectation a plain average.
    curved->GetBlendOpacitySetting()->SetValue(TimeKey(0.0), ValueKey(0.5));
    ASSERT_TRUE(multi->InsertChildEffect(curved, -1));
    Check(*multi, "colour_multi", [](const Rgb& src) {
        // Both grades start from the source colour. Feeding the warmed colour into the S-curve
        // would describe a chain of editors, not layers.
        const Rgb a = Warm(src), b = ApplySCurve(src);
        return Rgb{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
    });
}
