#pragma once
// The stabilisation effect's interface: its analysis and enable settings, and the analysed data (a
// motion matrix and a trim ratio per analysed frame) with the flag saying the analysis completed.

#include <cstdint>
#include <map>
#include <memory>

#include "src/gl/frames/VideoBlockEffect.h"
#include "src/model/effectmodel/Attribute/StabMotions.h"
#include "src/model/effectmodel/Attribute/StabTrimRatios.h"

class IStabilization : public VideoBlockEffect {
public:
    using MotionMap = std::map<int64_t, StabMotions::Motion>;
    using TrimRatioMap = std::map<int64_t, float>;

    using VideoBlockEffect::VideoBlockEffect;
    ~IStabilization() override = default;

    virtual std::shared_ptr<EffectSetting<bool>> GetEnabledSetting() = 0;
    virtual std::shared_ptr<EffectSetting<int>> GetStabilizerModeSetting() = 0;
    virtual std::shared_ptr<EffectSetting<int>> GetTrimRatioTypeSetting() = 0;
    virtual std::shared_ptr<EffectSetting<float>> GetTrimRatioSetting() = 0;
    virtual std::shared_ptr<EffectSetting<int>> GetGaussianRadiusSetting() = 0;
    virtual std::shared_ptr<EffectSetting<float>> GetGaussianStandardDeviationSetting() = 0;
    virtual std::shared_ptr<EffectSetting<bool>> GetIsAutoGaussianStandardDeviationSetting() = 0;
    virtual float GetMaxTrimRatio() = 0;
    virtual MotionMap GetStabMotions() = 0;
    virtual TrimRatioMap GetStabTrimRatios() = 0;
    virtual void SetMaxTrimRatio(float ratio) = 0;
    virtual void SetStabMotions(const MotionMap& motions) = 0;
    virtual void SetStabTrimRatios(const TrimRatioMap& ratios) = 0;
    virtual void SetAnalyzedCompleted(bool completed) = 0;
    virtual bool IsAnalyzedCompleted() = 0;
};
