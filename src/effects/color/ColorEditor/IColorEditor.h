/*
 * Separates what a concrete colour editor must supply from what is already answered here. Access
 * to the settings, the conversions and the renderer controls is pure virtual, while the accessors
 * of the fixed curves are generated by a macro and forward to FixedCurves. Settings are therefore
 * reached through an editor object, but a fixed curve set through one editor changes for all of
 * them. Curves travel by value, so altering a returned copy has no effect until it is set again.
 */
#pragma once
// The colour grade's interface: its 30 settings, the preset hue windows, the colour conversions of
// the editing panels, the renderer's stage limit and test colour, and the process-wide fixed tone
// curves.

#include <memory>

#include "src/gl/frames/VideoBlockEffect.h"
#include "src/effects/color/ColorEditor/FixedCurves.h"
#include "src/effects/color/ColorEditor/HSLColor.h"
#include "src/effects/color/ColorEditor/SmoothBezierCurve.h"
#include "src/foundation/utils/ValueKey.h"

// Forward declarations are enough because these types appear here only as template arguments of
// returned pointers. Code that works with the values needs their full headers.
class BlendColor;
class ColorWheel;
class HSLColors;

// Getter and setter of one fixed tone curve, shared by every editor of the process.
#define PM_FIXED_CURVE_SLOTS(Curve)                                        \
    virtual SmoothBezierCurve Get##Curve() {                               \
        return FixedCurves::Get(FixedCurves::Curve);                       \
    }                                                                      \
    virtual SmoothBezierCurve Set##Curve(const SmoothBezierCurve& curve) { \
        FixedCurves::Set(FixedCurves::Curve, curve);                       \
        return FixedCurves::Get(FixedCurves::Curve);                       \
    }

// A derived editor has to define every pure virtual function before it can be created. The curve
// slots at the end work as inherited, yet stay virtual and can be overridden.
class IColorEditor : public VideoBlockEffect {
public:
    using VideoBlockEffect::VideoBlockEffect;
    ~IColorEditor() override = default;

    // Settings are handed out as shared pointers, so a holder keeps its setting alive. The
    // interface has no function to replace one; a change goes through the setting object itself.
    virtual std::shared_ptr<EffectSetting<bool>> GetColorEnableSetting() = 0;
    virtual std::shared_ptr<EffectSetting<bool>> GetBaseEnabledSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetTemperatureSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetTintSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetExposureSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetContrastSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetSaturationSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetHighlightsSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetShadowsSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetWhitesSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetBlacksSetting() = 0;
    // The switch is a setting apart from the four curves after it, so it can be addressed without
    // touching their nodes.
    virtual std::shared_ptr<EffectSetting<bool>> GetRgbCurveEnabledSetting() = 0;
    // Unlike the fixed curves at the end of the class, these are reached as settings of an editor
    // and not through the process-wide table.
    virtual std::shared_ptr<EffectSetting<SmoothBezierCurve>> GetRedCurveSetting() = 0;
    virtual std::shared_ptr<EffectSetting<SmoothBezierCurve>> GetGreenCurveSetting() = 0;
    virtual std::shared_ptr<EffectSetting<SmoothBezierCurve>> GetBlueCurveSetting() = 0;
    virtual std::shared_ptr<EffectSetting<SmoothBezierCurve>> GetBrightnessCurveSetting() = 0;
    virtual std::shared_ptr<EffectSetting<bool>> GetHsyCurveEnabledSetting() = 0;
    virtual std::shared_ptr<EffectSetting<SmoothBezierCurve>> GetHue2SatSetting() = 0;
    virtual std::shared_ptr<EffectSetting<SmoothBezierCurve>> GetHue2HueSetting() = 0;
    virtual std::shared_ptr<EffectSetting<SmoothBezierCurve>> GetHue2LumSetting() = 0;
    virtual std::shared_ptr<EffectSetting<SmoothBezierCurve>> GetLum2SatSetting() = 0;
    virtual std::shared_ptr<EffectSetting<SmoothBezierCurve>> GetSat2SatSetting() = 0;
    virtual std::shared_ptr<EffectSetting<bool>> GetHslEnabledSetting() = 0;
    // The value is the whole ordered list; a single entry has no setting of its own.
    virtual std::shared_ptr<EffectSetting<HSLColors>> GetHslSetting() = 0;
    virtual std::shared_ptr<EffectSetting<bool>> GetWheelEnabledSetting() = 0;
    // One value carries all four wheels, so there is no separate setting for a single wheel.
    virtual std::shared_ptr<EffectSetting<ColorWheel>> GetColorWheelSetting() = 0;
    virtual std::shared_ptr<EffectSetting<BlendColor>> GetBlendColorSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetBlendColorOpacitySetting() = 0;
    // The mode is a plain int, so the type itself does not limit which numbers can be stored.
    virtual std::shared_ptr<EffectSetting<int>> GetBlendModeSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetBlendOpacitySetting() = 0;

    // Returned by value: the caller can edit the window freely without altering the preset.
    virtual HSLColor PresetHSLColor(int type) = 0;
    // The colour conversions in the pointer form the panels use; each returns the first channel.
    virtual int RgbToHsl(int a, int b, int c, int* out1, int* out2, int* out3) = 0;
    // All six conversions share one signature, so the compiler cannot notice channels of one
    // colour space being passed to the conversion of another.
    virtual int HslToRgb(int a, int b, int c, int* out1, int* out2, int* out3) = 0;
    virtual int RgbToHsv(int a, int b, int c, int* out1, int* out2, int* out3) = 0;
    virtual int HsvToRgb(int a, int b, int c, int* out1, int* out2, int* out3) = 0;
    virtual int RgbToYCbCr709(int a, int b, int c, int* out1, int* out2, int* out3) = 0;
    virtual int YCbCr709ToRgb(int a, int b, int c, int* out1, int* out2, int* out3) = 0;
    virtual void SetStageLimit(int limit) = 0;
    virtual void SetTestColor(const HSLColor& colour) = 0;
    // Removing the test colour needs its own call, because the reference taken by SetTestColor
    // cannot express "none".
    virtual void ClearTestColor() = 0;

    // Expands to GetTempUpR_Curve and SetTempUpR_Curve. The argument must be an enumerator of
    // FixedCurves::Id, so a new curve needs an enumerator, a file name at the same position in
    // kNames and a slot here. The setter returns what the table holds after the store.
    PM_FIXED_CURVE_SLOTS(TempUpR_Curve)
    PM_FIXED_CURVE_SLOTS(TempUpG_Curve)
    PM_FIXED_CURVE_SLOTS(TempUpB_Curve)
    PM_FIXED_CURVE_SLOTS(TempDownR_Curve)
    PM_FIXED_CURVE_SLOTS(TempDownG_Curve)
    PM_FIXED_CURVE_SLOTS(TempDownB_Curve)
    PM_FIXED_CURVE_SLOTS(TintUpR_Curve)
    PM_FIXED_CURVE_SLOTS(TintUpG_Curve)
    PM_FIXED_CURVE_SLOTS(TintUpB_Curve)
    PM_FIXED_CURVE_SLOTS(TintDownR_Curve)
    PM_FIXED_CURVE_SLOTS(TintDownG_Curve)
    PM_FIXED_CURVE_SLOTS(TintDownB_Curve)
    PM_FIXED_CURVE_SLOTS(ExposureUp_Curve)
    PM_FIXED_CURVE_SLOTS(ExposureDown_Curve)
    PM_FIXED_CURVE_SLOTS(HighLightsUp_Curve)
    PM_FIXED_CURVE_SLOTS(HighLightsDown_Curve)
    PM_FIXED_CURVE_SLOTS(ShadowsUp_Curve)
    PM_FIXED_CURVE_SLOTS(ShadowsDown_Curve)
    PM_FIXED_CURVE_SLOTS(WhitesUp_Curve)
    PM_FIXED_CURVE_SLOTS(WhitesDown_Curve)
    PM_FIXED_CURVE_SLOTS(BlacksUp_Curve)
    PM_FIXED_CURVE_SLOTS(BlacksDown_Curve)
    PM_FIXED_CURVE_SLOTS(HighLights_Curve)
    PM_FIXED_CURVE_SLOTS(Halftone_Curve)
    PM_FIXED_CURVE_SLOTS(Shadows_Curve)
};

#undef PM_FIXED_CURVE_SLOTS
