#pragma once
// The lens correction's interface: its on/off switch and its adjustable coefficient.

#include <memory>

#include "src/gl/frames/VideoBlockEffect.h"

class ILensCorrection : public VideoBlockEffect {
public:
    using VideoBlockEffect::VideoBlockEffect;
    ~ILensCorrection() override = default;

    virtual std::shared_ptr<EffectSetting<bool>> GetEnabledSetting() = 0;
    virtual std::shared_ptr<EffectSetting<float>> GetAdjustValueSetting() = 0;
};
