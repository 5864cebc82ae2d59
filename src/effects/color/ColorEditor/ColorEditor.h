#pragma once
// One colour grade: white balance, basic tone, RGB and HSY curves, colour wheels, a selective HSL
// list and a blend colour, each a keyframable setting, with six switches for the groups. Editors
// live as children of the multi-colour effect. The first editor of a process loads the fixed tone
// curves from the program folder.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "src/gl/opengl/ImagePixelFormat.h"
#include "src/effects/color/ColorEditor/IColorEditor.h"
#include "src/foundation/utils/TimeKey.h"

class GLDevice;
class GLPainter;
class SmoothBezierCurve;
class TempFramePool;
class Texture2D;

class ColorEditor : public IColorEditor {
public:
    // Keys in file time over `speedCurveDuration` when it is not 0, else in block time over
    // `playDuration`.
    ColorEditor(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
                std::shared_ptr<Resource> resource, MediaAttribute* owner);
    ColorEditor(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
                std::shared_ptr<Resource> resource, Effect* parent);
    ~ColorEditor() override;

    // Same times, resource and settings; the stage limit and the test colour are not copied.
    std::shared_ptr<Effect> Clone(Effect* parent) override;
    // Grades the first input into the output on the GPU in up to five steps (temperature, lights,
    // advanced curves/wheels/HSL, blend colour, mask). False, with the output untouched, when the
    // editor is off, the arguments are not a picture render's, or nothing would change; false too
    // when a program or a frame buffer fails (earlier steps may have drawn into temporaries).
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;
    // Whether `filter` would render at the time of `info`: the same activity rule, without GL work.
    bool IsActive(const std::shared_ptr<UniversalInfo>& info);
    // Enabled: uploads the curve's 256 samples into the device's 1-D texture of that name, binds it
    // to `unit` for the program's sampler and sets the sampler's "Enabled" uniform to 1 (when the
    // program has one). Disabled: only that uniform goes to 0. The program must be current.
    static void BindCurveTexture(GLDevice* device, unsigned program, const SmoothBezierCurve& curve,
                                 const char* samplerName, const char* textureName, int unit, bool enabled);

    // Which steps of the grade have something to do at one render time. Each group counts only
    // with its own switch on.
    struct Activity {
        bool temperature = false;
        bool lights = false;
        bool rgbCurves = false;
        bool hsyCurves = false;
        bool wheels = false;
        bool hsl = false;
        bool blend = false;
        bool Advanced() const { return rgbCurves || hsyCurves || wheels || hsl; }
        bool Any() const { return temperature || lights || Advanced() || blend; }
    };

    // The shared defaults of the curve settings, built once per process.
    static const SmoothBezierCurve& DefaultToneCurve();
    static const SmoothBezierCurve& DefaultHueCurve();
    static const SmoothBezierCurve& DefaultFlatCurve();

    std::shared_ptr<EffectSetting<bool>> GetColorEnableSetting() override;
    std::shared_ptr<EffectSetting<bool>> GetBaseEnabledSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetTemperatureSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetTintSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetExposureSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetContrastSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetSaturationSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetHighlightsSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetShadowsSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetWhitesSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetBlacksSetting() override;
    std::shared_ptr<EffectSetting<bool>> GetRgbCurveEnabledSetting() override;
    std::shared_ptr<EffectSetting<SmoothBezierCurve>> GetRedCurveSetting() override;
    std::shared_ptr<EffectSetting<SmoothBezierCurve>> GetGreenCurveSetting() override;
    std::shared_ptr<EffectSetting<SmoothBezierCurve>> GetBlueCurveSetting() override;
    std::shared_ptr<EffectSetting<SmoothBezierCurve>> GetBrightnessCurveSetting() override;
    std::shared_ptr<EffectSetting<bool>> GetHsyCurveEnabledSetting() override;
    std::shared_ptr<EffectSetting<SmoothBezierCurve>> GetHue2SatSetting() override;
    std::shared_ptr<EffectSetting<SmoothBezierCurve>> GetHue2HueSetting() override;
    std::shared_ptr<EffectSetting<SmoothBezierCurve>> GetHue2LumSetting() override;
    std::shared_ptr<EffectSetting<SmoothBezierCurve>> GetLum2SatSetting() override;
    std::shared_ptr<EffectSetting<SmoothBezierCurve>> GetSat2SatSetting() override;
    std::shared_ptr<EffectSetting<bool>> GetHslEnabledSetting() override;
    std::shared_ptr<EffectSetting<HSLColors>> GetHslSetting() override;
    std::shared_ptr<EffectSetting<bool>> GetWheelEnabledSetting() override;
    std::shared_ptr<EffectSetting<ColorWheel>> GetColorWheelSetting() override;
    std::shared_ptr<EffectSetting<BlendColor>> GetBlendColorSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetBlendColorOpacitySetting() override;
    std::shared_ptr<EffectSetting<int>> GetBlendModeSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetBlendOpacitySetting() override;

    // A preset hue window (types 1-8; any other type gives an empty hue window), all offsets 0.
    HSLColor PresetHSLColor(int type) override;
    int RgbToHsl(int a, int b, int c, int* out1, int* out2, int* out3) override;
    int HslToRgb(int a, int b, int c, int* out1, int* out2, int* out3) override;
    int RgbToHsv(int a, int b, int c, int* out1, int* out2, int* out3) override;
    int HsvToRgb(int a, int b, int c, int* out1, int* out2, int* out3) override;
    int RgbToYCbCr709(int a, int b, int c, int* out1, int* out2, int* out3) override;
    int YCbCr709ToRgb(int a, int b, int c, int* out1, int* out2, int* out3) override;
    void SetStageLimit(int limit) override;
    void SetTestColor(const HSLColor& colour) override;
    void ClearTestColor() override;

    int GetStageLimit() const;
    std::shared_ptr<HSLColor> GetTestColor() const;
    // The setting indices feeding each pass, in the renderer's order.
    const std::vector<uint8_t>& TemperatureGroup() const { return mTemperatureGroup; }
    const std::vector<uint8_t>& BaseGroup() const { return mBaseGroup; }
    const std::vector<uint8_t>& RgbCurveGroup() const { return mRgbCurveGroup; }
    const std::vector<uint8_t>& HsyCurveGroup() const { return mHsyCurveGroup; }

private:
    void Init();
    // The activity at the time of `info` ("color_enabled" read at 0 included). With
    // `clearUnusedTestColor` a test colour is dropped while the HSL switch is off.
    Activity ComputeActivity(const std::shared_ptr<UniversalInfo>& info, bool clearUnusedTestColor);
    // The steps of the grade, each one full-frame draw from `source` into `target`.
    bool RenderTemperature(const std::shared_ptr<UniversalInfo>& info, GLDevice* device, GLPainter* painter,
                           Texture2D* source, Texture2D* target);
    bool RenderLights(const std::shared_ptr<UniversalInfo>& info, GLDevice* device, GLPainter* painter,
                      Texture2D* source, Texture2D* target);
    bool RenderAdvanced(const std::shared_ptr<UniversalInfo>& info, const Activity& activity,
                        GLDevice* device, GLPainter* painter, Texture2D* source, Texture2D* target);
    bool RenderBlendColor(const std::shared_ptr<UniversalInfo>& info, TempFramePool* pool, GLPainter* painter,
                          Texture2D* source, Texture2D* target, ImagePixelFormat format);

    uint8_t mEnabledIndex = 0, mBaseEnabledIndex = 0, mRgbCurveEnabledIndex = 0, mHsyCurveEnabledIndex = 0,
            mWheelEnabledIndex = 0, mHslEnabledIndex = 0, mTemperatureIndex = 0, mTintIndex = 0;
    std::vector<uint8_t> mTemperatureGroup;
    uint8_t mExposureIndex = 0, mSaturationIndex = 0, mContrastIndex = 0, mHighlightsIndex = 0,
            mShadowsIndex = 0, mWhitesIndex = 0, mBlacksIndex = 0;
    std::vector<uint8_t> mBaseGroup;
    uint8_t mRedCurveIndex = 0, mGreenCurveIndex = 0, mBlueCurveIndex = 0, mBrightnessCurveIndex = 0;
    std::vector<uint8_t> mRgbCurveGroup;
    uint8_t mHue2SatIndex = 0, mHue2HueIndex = 0, mHue2LumIndex = 0, mLum2SatIndex = 0, mSat2SatIndex = 0;
    std::vector<uint8_t> mHsyCurveGroup;
    uint8_t mColorWheelIndex = 0, mHslIndex = 0;
    std::shared_ptr<HSLColor> mTestColor;
    uint8_t mBlendColorIndex = 0, mBlendColorOpacityIndex = 0, mBlendModeIndex = 0, mBlendOpacityIndex = 0;
    int mStageLimit = 0;
    TimeKey mSpeedCurveDuration;
    TimeKey mPlayDuration;
    mutable std::mutex mMutex;  // guards mStageLimit and mTestColor
};
