/*
 * Builds the colour editor's settings and gives typed access to them. Both constructors end in
 * Init, which creates each setting, adds it to the list and keeps the returned index in a member;
 * the getters and the group lists work from those indexes. All settings of one editor share a mode
 * and a duration, chosen once from the two durations given. The stage limit and the test colour
 * live outside the settings and are guarded by a mutex.
 */
#include "src/effects/color/ColorEditor/ColorEditor.h"

#include <string>

#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/effects/color/ColorEditor/BlendColor.h"
#include "src/effects/color/ColorEditor/ColorWheel.h"
#include "src/effects/color/ColorEditor/HSLColors.h"
#include "src/foundation/utils/ColorConversion.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/Logging.h"

namespace {

// Copies the triple to whichever outputs are given and returns its first component, so a caller
// that wants only that one can pass three nulls.
int Forward(const ColorTriple& triple, int* out1, int* out2, int* out3) {
    if (out1) *out1 = triple[0];
    if (out2) *out2 = triple[1];
    if (out3) *out3 = triple[2];
    return triple[0];
}

}  // namespace

// The two durations must be set before Init runs, since it derives the mode and duration of every
// setting from them.
ColorEditor::ColorEditor(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
                         std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : IColorEditor(std::move(resource), owner),
      mSpeedCurveDuration(speedCurveDuration),
      mPlayDuration(playDuration) {
    Init();
}

// The same editor placed under an effect instead of a media attribute; Clone uses this
// constructor.
ColorEditor::ColorEditor(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
                         std::shared_ptr<Resource> resource, Effect* parent)
    : IColorEditor(std::move(resource), parent),
      mSpeedCurveDuration(speedCurveDuration),
      mPlayDuration(playDuration) {
    Init();
}

ColorEditor::~ColorEditor() = default;

// The identity line, with nodes (0, 0) and (1, 1), so a new tone curve maps each level to itself.
// The curve is built on the first call and shared by later ones; C++ makes the initialisation of a
// local static run once even when threads race for it.
const SmoothBezierCurve& ColorEditor::DefaultToneCurve() {
    static const SmoothBezierCurve curve = [] {
        SmoothBezierCurve c(0.0, 1.0, false);
        c.SetNodes({{0.0, 0.0}, {1.0, 1.0}});
        return c;
    }();
    return curve;
}

// Starts with no nodes at all, where the other two defaults pin both ends at x = 0 and x = 1.
const SmoothBezierCurve& ColorEditor::DefaultHueCurve() {
    static const SmoothBezierCurve curve = [] {
        SmoothBezierCurve c(-1.0, 1.0, true);
        c.SetNodes({});
        return c;
    }();
    return curve;
}

// Both ends sit at y = 0, halfway between the -1 and 1 given to the constructor, while the tone
// default rises from 0 to 1.
const SmoothBezierCurve& ColorEditor::DefaultFlatCurve() {
    static const SmoothBezierCurve curve = [] {
        SmoothBezierCurve c(-1.0, 1.0, false);
        c.SetNodes({{0.0, 0.0}, {1.0, 0.0}});
        return c;
    }();
    return curve;
}

// Settings are added in the order of the calls below. A setting's index is known only from what
// AddSetting returns, so each one is stored at once; the members are uint8_t, so the indexes have
// to stay within 0 to 255.
void ColorEditor::Init() {
    // A speed curve duration other than zero wins: durations 8 and 4 give mode 0 with 8, while 0
    // and 4 give mode 1 with 4.
    const bool fileTime = !(mSpeedCurveDuration == ValueKey(0.0));
    const int mode = fileTime ? 0 : 1;
    const TimeKey duration = fileTime ? mSpeedCurveDuration : mPlayDuration;

    // Each switch starts as true, including the hidden color_enabled. The index is taken by
    // reference, so the call fills the member that the matching getter reads.
    const auto flag = [&](const char* key, uint8_t& index, bool visible) {
        auto setting =
            std::make_shared<EffectSetting<bool>>(mode, duration, true, nullptr, nullptr, nullptr, this);
        if (!visible) setting->SetVisible(false);
        index = AddSetting(setting);
        setting->SetInfo(key, "", "");
    };
    flag("color_enabled", mEnabledIndex, false);
    flag("color_base_enabled", mBaseEnabledIndex, true);
    flag("color_rgb_curve_enabled", mRgbCurveEnabledIndex, true);
    flag("color_hsy_curve_enabled", mHsyCurveEnabledIndex, true);
    flag("color_wheel_enabled", mWheelEnabledIndex, true);
    flag("color_hsl_enabled", mHslEnabledIndex, true);

    // With `uniform` set, the key also becomes the uniform name, so renaming such a key renames
    // the uniform with it. The two opacities further down pass false and get none.
    const auto number = [&](const char* key, uint8_t& index, double value, double minimum, double maximum,
                            double step, bool uniform, bool visible) {
        auto setting = std::make_shared<LinearDynamicSetting<ValueKey>>(
            mode, duration, ValueKey(value), std::make_shared<ValueKey>(minimum),
            std::make_shared<ValueKey>(maximum), std::make_shared<ValueKey>(step), this);
        if (!visible) setting->SetVisible(false);
        index = AddSetting(setting);
        setting->SetInfo(key, "", "");
        if (uniform) setting->SetUniformName(key);
    };
    // These nine sliders rest at 0, the middle of -100 to 100. Temperature and tint move in steps
    // of 0.01, the others in steps of 1.
    number("temperature", mTemperatureIndex, 0, -100, 100, 0.01, true, true);
    number("tint", mTintIndex, 0, -100, 100, 0.01, true, true);
    // The groups copy index values, not references, so each must be filled after the calls that
    // assign its indexes.
    mTemperatureGroup = {mTemperatureIndex, mTintIndex};
    number("exposure", mExposureIndex, 0, -100, 100, 1, true, true);
    number("saturation", mSaturationIndex, 0, -100, 100, 1, true, true);
    number("contrast", mContrastIndex, 0, -100, 100, 1, true, true);
    number("highlights", mHighlightsIndex, 0, -100, 100, 1, true, true);
    number("shadows", mShadowsIndex, 0, -100, 100, 1, true, true);
    number("whites", mWhitesIndex, 0, -100, 100, 1, true, true);
    number("blacks", mBlacksIndex, 0, -100, 100, 1, true, true);
    // The lights pass reads contrast before saturation, unlike the settings list.
    mBaseGroup = {mExposureIndex, mContrastIndex, mSaturationIndex, mHighlightsIndex,
                  mShadowsIndex,  mWhitesIndex,   mBlacksIndex};

    // The three nulls stand where the number settings pass minimum, maximum and step: a curve has
    // no such range.
    const auto curve = [&](const char* key, uint8_t& index, const SmoothBezierCurve& value) {
        auto setting = std::make_shared<SimpleDynamicSetting<SmoothBezierCurve>>(
            mode, duration, value, nullptr, nullptr, nullptr, this);
        index = AddSetting(setting);
        setting->SetInfo(key, "", "");
    };
    curve("redCurve", mRedCurveIndex, DefaultToneCurve());
    curve("greenCurve", mGreenCurveIndex, DefaultToneCurve());
    curve("blueCurve", mBlueCurveIndex, DefaultToneCurve());
    curve("brightnessCurve", mBrightnessCurveIndex, DefaultToneCurve());
    // The hue2 curves start without nodes; lum2Sat and sat2Sat take the flat default with fixed
    // ends instead.
    curve("hue2Sat", mHue2SatIndex, DefaultHueCurve());
    curve("hue2Hue", mHue2HueIndex, DefaultHueCurve());
    curve("hue2Lum", mHue2LumIndex, DefaultHueCurve());
    curve("lum2Sat", mLum2SatIndex, DefaultFlatCurve());
    curve("sat2Sat", mSat2SatIndex, DefaultFlatCurve());
    mRgbCurveGroup = {mRedCurveIndex, mGreenCurveIndex, mBlueCurveIndex, mBrightnessCurveIndex};
    mHsyCurveGroup = {mHue2SatIndex, mHue2HueIndex, mHue2LumIndex, mLum2SatIndex, mSat2SatIndex};

    // The wheel and the HSL colours start from their default-constructed values and get no uniform
    // name.
    auto wheel = std::make_shared<SimpleDynamicSetting<ColorWheel>>(mode, duration, ColorWheel(), nullptr,
                                                                    nullptr, nullptr, this);
    mColorWheelIndex = AddSetting(wheel);
    wheel->SetInfo("colorwheel", "", "");
    auto hsl = std::make_shared<SimpleDynamicSetting<HSLColors>>(mode, duration, HSLColors(), nullptr,
                                                                 nullptr, nullptr, this);
    mHslIndex = AddSetting(hsl);
    hsl->SetInfo("hsl", "", "");

    // The four blend settings from here on are hidden. Their opacities share the range 0 to 1 and
    // the step 0.01 but start apart: BlendColorOpacity at 0.5, BlendOpacity at 1.
    auto blendColor = std::make_shared<SimpleDynamicSetting<BlendColor>>(mode, duration, BlendColor(),
                                                                         nullptr, nullptr, nullptr, this);
    blendColor->SetVisible(false);
    mBlendColorIndex = AddSetting(blendColor);
    blendColor->SetInfo("BlendColor", "", "");
    number("BlendColorOpacity", mBlendColorOpacityIndex, 0.5, 0, 1, 0.01, false, false);
    // A plain int without minimum, maximum or step, so no bounds for the mode are given here.
    auto blendMode =
        std::make_shared<SimpleDynamicSetting<int>>(mode, duration, 0, nullptr, nullptr, nullptr, this);
    blendMode->SetVisible(false);
    mBlendModeIndex = AddSetting(blendMode);
    blendMode->SetInfo("BlendMode", "", "");
    number("BlendOpacity", mBlendOpacityIndex, 1, 0, 1, 0.01, false, false);

    std::string programFolder;
    // An unknown program folder must not keep the editor from being built, so the lookup has a
    // fallback. LoadOnce stays outside the try: an exception from it would leave the constructor.
    try {
        programFolder = diropt::CurrentPath();
    } catch (const std::exception& error) {
        LOG_WARN("program folder unknown (%s); fixed curves are read from the working folder", error.what());
        programFolder = ".";
    }
    FixedCurves::LoadOnce(programFolder);
}

// The copy's constructor runs Init first, so the copy has its own settings before CopyFrom is
// applied to it. It receives the same durations, which gives it the same mode, and the same
// resource pointer, but the parent passed in here.
std::shared_ptr<Effect> ColorEditor::Clone(Effect* parent) {
    auto self = shared_from_this();  // std::bad_weak_ptr when no shared pointer owns this editor
    auto copy = std::make_shared<ColorEditor>(mSpeedCurveDuration, mPlayDuration, GetResource(), parent);
    copy->CopyFrom(self);
    return copy;
}

// This getter and those below look a setting up by the index Init stored. The template argument
// has to match the value type the setting was created with, so a type changed in Init must change
// in its getter too.
std::shared_ptr<EffectSetting<bool>> ColorEditor::GetColorEnableSetting() {
    return GetSetting<bool>(mEnabledIndex);
}
std::shared_ptr<EffectSetting<bool>> ColorEditor::GetBaseEnabledSetting() {
    return GetSetting<bool>(mBaseEnabledIndex);
}
// Created as LinearDynamicSetting<ValueKey> and handed out as EffectSetting<ValueKey>, like the
// other number settings.
std::shared_ptr<EffectSetting<ValueKey>> ColorEditor::GetTemperatureSetting() {
    return GetSetting<ValueKey>(mTemperatureIndex);
}
std::shared_ptr<EffectSetting<ValueKey>> ColorEditor::GetTintSetting() {
    return GetSetting<ValueKey>(mTintIndex);
}
std::shared_ptr<EffectSetting<ValueKey>> ColorEditor::GetExposureSetting() {
    return GetSetting<ValueKey>(mExposureIndex);
}
std::shared_ptr<EffectSetting<ValueKey>> ColorEditor::GetContrastSetting() {
    return GetSetting<ValueKey>(mContrastIndex);
}
std::shared_ptr<EffectSetting<ValueKey>> ColorEditor::GetSaturationSetting() {
    return GetSetting<ValueKey>(mSaturationIndex);
}
std::shared_ptr<EffectSetting<ValueKey>> ColorEditor::GetHighlightsSetting() {
    return GetSetting<ValueKey>(mHighlightsIndex);
}
std::shared_ptr<EffectSetting<ValueKey>> ColorEditor::GetShadowsSetting() {
    return GetSetting<ValueKey>(mShadowsIndex);
}
std::shared_ptr<EffectSetting<ValueKey>> ColorEditor::GetWhitesSetting() {
    return GetSetting<ValueKey>(mWhitesIndex);
}
std::shared_ptr<EffectSetting<ValueKey>> ColorEditor::GetBlacksSetting() {
    return GetSetting<ValueKey>(mBlacksIndex);
}
std::shared_ptr<EffectSetting<bool>> ColorEditor::GetRgbCurveEnabledSetting() {
    return GetSetting<bool>(mRgbCurveEnabledIndex);
}
std::shared_ptr<EffectSetting<SmoothBezierCurve>> ColorEditor::GetRedCurveSetting() {
    return GetSetting<SmoothBezierCurve>(mRedCurveIndex);
}
std::shared_ptr<EffectSetting<SmoothBezierCurve>> ColorEditor::GetGreenCurveSetting() {
    return GetSetting<SmoothBezierCurve>(mGreenCurveIndex);
}
std::shared_ptr<EffectSetting<SmoothBezierCurve>> ColorEditor::GetBlueCurveSetting() {
    return GetSetting<SmoothBezierCurve>(mBlueCurveIndex);
}
std::shared_ptr<EffectSetting<SmoothBezierCurve>> ColorEditor::GetBrightnessCurveSetting() {
    return GetSetting<SmoothBezierCurve>(mBrightnessCurveIndex);
}
std::shared_ptr<EffectSetting<bool>> ColorEditor::GetHsyCurveEnabledSetting() {
    return GetSetting<bool>(mHsyCurveEnabledIndex);
}
std::shared_ptr<EffectSetting<SmoothBezierCurve>> ColorEditor::GetHue2SatSetting() {
    return GetSetting<SmoothBezierCurve>(mHue2SatIndex);
}
std::shared_ptr<EffectSetting<SmoothBezierCurve>> ColorEditor::GetHue2HueSetting() {
    return GetSetting<SmoothBezierCurve>(mHue2HueIndex);
}
std::shared_ptr<EffectSetting<SmoothBezierCurve>> ColorEditor::GetHue2LumSetting() {
    return GetSetting<SmoothBezierCurve>(mHue2LumIndex);
}
std::shared_ptr<EffectSetting<SmoothBezierCurve>> ColorEditor::GetLum2SatSetting() {
    return GetSetting<SmoothBezierCurve>(mLum2SatIndex);
}
std::shared_ptr<EffectSetting<SmoothBezierCurve>> ColorEditor::GetSat2SatSetting() {
    return GetSetting<SmoothBezierCurve>(mSat2SatIndex);
}
std::shared_ptr<EffectSetting<bool>> ColorEditor::GetHslEnabledSetting() {
    return GetSetting<bool>(mHslEnabledIndex);
}
std::shared_ptr<EffectSetting<HSLColors>> ColorEditor::GetHslSetting() {
    return GetSetting<HSLColors>(mHslIndex);
}
std::shared_ptr<EffectSetting<bool>> ColorEditor::GetWheelEnabledSetting() {
    return GetSetting<bool>(mWheelEnabledIndex);
}
std::shared_ptr<EffectSetting<ColorWheel>> ColorEditor::GetColorWheelSetting() {
    return GetSetting<ColorWheel>(mColorWheelIndex);
}
// The blend settings are hidden, yet remain reachable through this getter and the three after it.
std::shared_ptr<EffectSetting<BlendColor>> ColorEditor::GetBlendColorSetting() {
    return GetSetting<BlendColor>(mBlendColorIndex);
}
std::shared_ptr<EffectSetting<ValueKey>> ColorEditor::GetBlendColorOpacitySetting() {
    return GetSetting<ValueKey>(mBlendColorOpacityIndex);
}
std::shared_ptr<EffectSetting<int>> ColorEditor::GetBlendModeSetting() {
    return GetSetting<int>(mBlendModeIndex);
}
std::shared_ptr<EffectSetting<ValueKey>> ColorEditor::GetBlendOpacitySetting() {
    return GetSetting<ValueKey>(mBlendOpacityIndex);
}

// Types count from 1, so type 4 reads row 3 and gives hue 115, range 90, left gradient 20 and
// right gradient 30. Any other type keeps the default colour values but is still recorded in
// daultType.
HSLColor ColorEditor::PresetHSLColor(int type) {
    struct Window {
        int hue, range, left, right;
    };
    static constexpr Window kWindows[8] = {{347, 35, 15, 15}, {30, 20, 30, 20},  {60, 20, 25, 20},
                                           {115, 90, 20, 30}, {180, 30, 30, 30}, {207, 56, 35, 40},
                                           {285, 60, 20, 20}, {310, 50, 30, 30}};
    HSLColor colour;
    colour.daultType = type;
    // Keeps the index inside the table: type 0 would read row -1 and type 9 row 8.
    if (type >= 1 && type <= 8) {
        const Window& w = kWindows[type - 1];
        colour.hue = w.hue;
        colour.hueRange = w.range;
        colour.hueLeftGradientRange = w.left;
        colour.hueRightGradientRange = w.right;
    }
    return colour;
}

// The leading :: picks the free function; without it the name would find this class's own member.
// Inputs are taken by value and converted before any output is written, so a caller may pass the
// addresses of its own input variables as outputs. The five conversions below work the same way.
int ColorEditor::RgbToHsl(int a, int b, int c, int* o1, int* o2, int* o3) {
    return Forward(::RgbToHsl(a, b, c), o1, o2, o3);
}
int ColorEditor::HslToRgb(int a, int b, int c, int* o1, int* o2, int* o3) {
    return Forward(::HslToRgb(a, b, c), o1, o2, o3);
}
int ColorEditor::RgbToHsv(int a, int b, int c, int* o1, int* o2, int* o3) {
    return Forward(::RgbToHsv(a, b, c), o1, o2, o3);
}
int ColorEditor::HsvToRgb(int a, int b, int c, int* o1, int* o2, int* o3) {
    return Forward(::HsvToRgb(a, b, c), o1, o2, o3);
}
int ColorEditor::RgbToYCbCr709(int a, int b, int c, int* o1, int* o2, int* o3) {
    return Forward(::RgbToYCbCr709(a, b, c), o1, o2, o3);
}
int ColorEditor::YCbCr709ToRgb(int a, int b, int c, int* o1, int* o2, int* o3) {
    return Forward(::YCbCr709ToRgb(a, b, c), o1, o2, o3);
}

// The stage limit and the test colour are read and written under the same mutex, so one thread may
// set them while another asks for them.
void ColorEditor::SetStageLimit(int limit) {
    std::lock_guard lock(mMutex);
    mStageLimit = limit;
}

// Stores a new object instead of writing into the old one, so whoever still holds a pointer from
// GetTestColor keeps the colour it was given.
void ColorEditor::SetTestColor(const HSLColor& colour) {
    std::lock_guard lock(mMutex);
    mTestColor = std::make_shared<HSLColor>(colour);
}

// Drops only this editor's reference: GetTestColor returns null from here until a colour is set
// again, while pointers handed out earlier stay valid.
void ColorEditor::ClearTestColor() {
    std::lock_guard lock(mMutex);
    mTestColor.reset();
}

// Locking inside a const method needs mMutex to be mutable.
int ColorEditor::GetStageLimit() const {
    std::lock_guard lock(mMutex);
    return mStageLimit;
}

// The lock covers copying the pointer, not later use of the colour. The object is shared with this
// editor, so a change made through the pointer shows up for other holders too.
std::shared_ptr<HSLColor> ColorEditor::GetTestColor() const {
    std::lock_guard lock(mMutex);
    return mTestColor;
}
