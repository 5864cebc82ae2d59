// The colour editor's settings, presets, test colour and cloning.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/effects/color/ColorEditor/ColorEditor.h"
#include "src/effects/color/ColorEditor/ColorEditorResource.h"
#include "src/effects/color/ColorEditor/HSLColors.h"

namespace {

// Checks how a colour editor is set up, what it reports and what survives a clone. MakeEditor
// loads the fixed curves first, then builds an editor from a speed-curve time, a play time and a
// null media attribute. Its resource is a function-local static, so editors made through it share
// one resource, while their settings belong to each editor. The tests then read settings, presets
// and the test colour back through the getters. The last test builds its editors through the
// resource instead, so it has to load the curves itself.
std::shared_ptr<ColorEditor> MakeEditor(double speedCurve = 0.0, double play = 5000.0) {
    // The shipped curves live beside the programs, not beside the tests.
    FixedCurves::LoadOnce(PM_TEST_BIN_DIR);
    static auto resource = std::make_shared<ColorEditorResource>();
    return std::make_shared<ColorEditor>(TimeKey(speedCurve), TimeKey(play), resource,
                                         static_cast<MediaAttribute*>(nullptr));
}

}  // namespace

// The order of the keys is part of what is checked, because the pass groups further down refer to
// settings by their position in this list.
TEST(ColorEditorTest, ThirtySettingsInOrderAllDefault) {
    const auto editor = MakeEditor();
    const std::vector<std::string> keys = {"color_enabled",
                                           "color_base_enabled",
                                           "color_rgb_curve_enabled",
                                           "color_hsy_curve_enabled",
                                           "color_wheel_enabled",
                                           "color_hsl_enabled",
                                           "temperature",
                                           "tint",
                                           "exposure",
                                           "saturation",
                                           "contrast",
                                           "highlights",
                                           "shadows",
                                           "whites",
                                           "blacks",
                                           "redCurve",
                                           "greenCurve",
                                           "blueCurve",
                                           "brightnessCurve",
                                           "hue2Sat",
                                           "hue2Hue",
                                           "hue2Lum",
                                           "lum2Sat",
                                           "sat2Sat",
                                           "colorwheel",
                                           "hsl",
                                           "BlendColor",
                                           "BlendColorOpacity",
                                           "BlendMode",
                                           "BlendOpacity"};
    const auto settings = editor->GetSettings();
    // A size mismatch has to stop the test here, since the loop indexes both lists with the same
    // counter.
    ASSERT_EQ(settings.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(settings[i]->GetId(), keys[i]) << i;
        EXPECT_TRUE(settings[i]->IsDefault()) << keys[i];
        EXPECT_EQ(settings[i]->GetTimeMode(), 1) << keys[i];
        EXPECT_FALSE(settings[i]->IsEffectEnableSetting()) << keys[i];
        // Hidden are color_enabled at 0 and the four Blend settings at 26 to 29.
        const bool hidden = i == 0 || i >= 26;
        EXPECT_EQ(settings[i]->IsVisible(), !hidden) << keys[i];
        // Positions 6 to 14 run from temperature to blacks. Their uniform name equals their id,
        // and the other settings must report an empty name.
        const bool uniform = i >= 6 && i <= 14;
        EXPECT_EQ(settings[i]->GetUniformName(), uniform ? keys[i] : "") << keys[i];
    }
    EXPECT_TRUE(editor->GetColorEnableSetting()->GetValue(TimeKey(0.0)));
    EXPECT_TRUE(editor->GetHslEnabledSetting()->GetValue(TimeKey(0.0)));
    EXPECT_EQ(editor->GetBlendColorOpacitySetting()->GetValue(TimeKey(0.0)).value, 0.5);
    EXPECT_EQ(editor->GetBlendOpacitySetting()->GetValue(TimeKey(0.0)).value, 1.0);
    EXPECT_EQ(editor->GetBlendModeSetting()->GetValue(TimeKey(0.0)), 0);
    EXPECT_EQ(editor->GetStageLimit(), 0);
    EXPECT_EQ(editor->GetTestColor(), nullptr);
    // Contrast comes before saturation in the lights pass, unlike the settings list.
    EXPECT_EQ(editor->BaseGroup(), (std::vector<uint8_t>{8, 10, 9, 11, 12, 13, 14}));
    // These are list positions again: 6 is temperature and 7 is tint.
    EXPECT_EQ(editor->TemperatureGroup(), (std::vector<uint8_t>{6, 7}));
    const SmoothBezierCurve hue = editor->GetHue2HueSetting()->GetValue(TimeKey(0.0));
    EXPECT_TRUE(hue.keyLoop);
    // A neutral hue curve is flat at the middle. Samples and levels are checked separately because
    // 128 / 255 is about 0.502, not the exact 0.5 expected of the levels.
    EXPECT_EQ(hue.samples, std::vector<uint8_t>(256, 128));
    EXPECT_EQ(hue.levels, std::vector<float>(256, 0.5f));
    // The default red curve maps input to itself, so sample 200 holds 200, unlike the flat hue
    // curve above.
    EXPECT_EQ(editor->GetRedCurveSetting()->GetValue(TimeKey(0.0)).samples[200], 200);
}

TEST(ColorEditorTest, TimeModeFollowsTheSpeedCurve) {
    // The play time equals the helper's default, so the speed-curve time of 8000 instead of 0 is
    // what turns the time mode from 1 to 0.
    const auto withCurve = MakeEditor(8000.0, 5000.0);
    for (const auto& setting : withCurve->GetSettings())
        EXPECT_EQ(setting->GetTimeMode(), 0) << setting->GetId();
    const auto temperature = withCurve->GetTemperatureSetting();
    // The lower bound itself is in range, while half a unit above 100 is not.
    EXPECT_TRUE(temperature->IsInRange(ValueKey(-100.0)));
    EXPECT_FALSE(temperature->IsInRange(ValueKey(100.5)));
}

TEST(ColorEditorTest, PresetHslColours) {
    const auto editor = MakeEditor();
    struct Case {
        int type, hue, range, left, right;
    };
    // Types 0 and 9 have no preset colour: hue and ranges come back as 0, yet the requested type
    // is still echoed in daultType.
    const Case cases[] = {{1, 347, 35, 15, 15}, {4, 115, 90, 20, 30}, {6, 207, 56, 35, 40},
                          {8, 310, 50, 30, 30}, {0, 0, 0, 0, 0},      {9, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        const HSLColor colour = editor->PresetHSLColor(c.type);
        EXPECT_EQ(colour.daultType, c.type);
        EXPECT_EQ(colour.hue, c.hue) << c.type;
        EXPECT_EQ(colour.hueRange, c.range) << c.type;
        EXPECT_EQ(colour.hueLeftGradientRange, c.left) << c.type;
        EXPECT_EQ(colour.hueRightGradientRange, c.right) << c.type;
        EXPECT_EQ(colour.sat, 50);
        EXPECT_EQ(colour.lumRange, 100);
        // A preset selects a hue range without changing it, so sat 50 with lumRange 100 must still
        // count as identity.
        EXPECT_TRUE(colour.IsIdentity());
    }
    // Starting at -1 proves the outputs are written. Pure red has hue 0, which a zero start value
    // would hide.
    int h = -1, s = -1, l = -1;
    EXPECT_EQ(editor->RgbToHsl(255, 0, 0, &h, &s, &l), 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 100);
    EXPECT_EQ(l, 50);
}

TEST(ColorEditorTest, TestColourIsACopyAndClonesKeepValuesOnly) {
    const auto editor = MakeEditor();
    HSLColor colour = editor->PresetHSLColor(3);
    editor->SetTestColor(colour);
    // Changed after the hand-over on purpose: the editor must still report the preset's hue of 60.
    // The altered colour, with hue 1, goes into the list below.
    colour.hue = 1;
    ASSERT_NE(editor->GetTestColor(), nullptr);
    EXPECT_EQ(editor->GetTestColor()->hue, 60);
    editor->SetStageLimit(2);
    editor->GetExposureSetting()->SetValue(TimeKey(0.0), ValueKey(40.0));
    HSLColors list;
    list.entries = {colour};
    editor->GetHslSetting()->SetValue(TimeKey(0.0), list);

    const auto clone = std::dynamic_pointer_cast<ColorEditor>(editor->Clone(static_cast<Effect*>(nullptr)));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetExposureSetting()->GetValue(TimeKey(0.0)).value, 40.0);
    // HSL list equality skips daultType, so this compares the remaining fields of the entry.
    EXPECT_TRUE(clone->GetHslSetting()->GetValue(TimeKey(0.0)) == list);
    // The source has limit 2 and a test colour at this point, so 0 and null show that neither is
    // carried into the clone.
    EXPECT_EQ(clone->GetStageLimit(), 0);
    EXPECT_EQ(clone->GetTestColor(), nullptr);
    // Clearing comes after the clone checks, otherwise a null test colour in the clone would prove
    // nothing.
    editor->ClearTestColor();
    EXPECT_EQ(editor->GetTestColor(), nullptr);
}

TEST(ColorEditorTest, ResourceMakesEditorsAndFixedCurveSlotsAreShared) {
    FixedCurves::LoadOnce(PM_TEST_BIN_DIR);
    auto resource = std::make_shared<ColorEditorResource>();
    const auto a = std::dynamic_pointer_cast<ColorEditor>(resource->CreateEffect(nullptr));
    const auto b = std::dynamic_pointer_cast<ColorEditor>(resource->CreateEffect(nullptr));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    SmoothBezierCurve curve(0.0, 1.0, false);
    curve.SetNodes({{0.0, 0.1}, {1.0, 0.9}});
    // The curve is set through one editor and read through another, so the slot must live outside
    // both. A value set here is visible to other editors in the process.
    a->SetExposureUp_Curve(curve);
    EXPECT_TRUE(b->GetExposureUp_Curve() == curve);
    // This resource sits on the stack with no shared_ptr owning it. CreateEffect needs a shared
    // pointer to its own resource, so it throws; resources must be held by a shared_ptr before
    // they make editors.
    ColorEditorResource unowned;
    EXPECT_THROW(unowned.CreateEffect(nullptr), std::bad_weak_ptr);
}
