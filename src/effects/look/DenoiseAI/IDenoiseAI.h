#pragma once
// The shader denoise effect's interface: its switch and the three parameters of the filter.

#include <memory>

#include "src/gl/frames/VideoBlockEffect.h"

class IDenoiseAI : public VideoBlockEffect {
public:
    using VideoBlockEffect::VideoBlockEffect;
    ~IDenoiseAI() override = default;

    virtual std::shared_ptr<EffectSetting<bool>> GetEnabledSetting() = 0;
    virtual std::shared_ptr<EffectSetting<int>> GetTypeSetting() = 0;
    virtual std::shared_ptr<EffectSetting<int>> GetTemplateRadiusSetting() = 0;
    virtual std::shared_ptr<EffectSetting<int>> GetSearchRadiusSetting() = 0;
    virtual std::shared_ptr<EffectSetting<float>> GetStrengthSetting() = 0;
};
