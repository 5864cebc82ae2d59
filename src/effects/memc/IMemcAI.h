/*
 * Gives typed access to the effect's settings without naming the concrete class. AIEnable and
 * Segments are only forward-declared, so code that looks inside either value has to include its
 * header itself.
 */
#pragma once
// The frame interpolation effect's interface: its six settings.

#include <memory>

#include "src/gl/frames/VideoBlockEffect.h"

class AIEnable;
class Segments;

class IMemcAI : public VideoBlockEffect {
public:
    using VideoBlockEffect::VideoBlockEffect;
    ~IMemcAI() override = default;

    virtual std::shared_ptr<EffectSetting<AIEnable>> GetAIEnableSetting() = 0;
    virtual std::shared_ptr<EffectSetting<int>> GetModelLoadingStatusSetting() = 0;
    virtual std::shared_ptr<EffectSetting<bool>> GetSkipTransitionsSetting() = 0;
    virtual std::shared_ptr<EffectSetting<float>> GetSSIMThresholdSetting() = 0;
    virtual std::shared_ptr<EffectSetting<bool>> GetFasterPreviewSetting() = 0;
    virtual std::shared_ptr<EffectSetting<Segments>> GetChooseGPUSetting() = 0;
};
