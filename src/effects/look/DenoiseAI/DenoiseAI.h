#pragma once
// Removes noise with a non-local-means filter in one fragment program: each pixel becomes the mean of
// its search window weighted by how alike the patches around the pixels are. No neural network runs,
// whatever the name says. Off by default; then it draws nothing.

#include <memory>

#include "src/effects/look/DenoiseAI/IDenoiseAI.h"
#include "src/foundation/utils/TimeKey.h"

class DenoiseAI : public IDenoiseAI {
public:
    DenoiseAI(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
              std::shared_ptr<Resource> resource, MediaAttribute* owner);
    DenoiseAI(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
              std::shared_ptr<Resource> resource, Effect* parent);
    ~DenoiseAI() override;

    // std::bad_weak_ptr when no shared pointer owns this effect.
    std::shared_ptr<Effect> Clone(Effect* parent) override;
    // The first input denoised into `output` at its size. False when the frames or the info are not a
    // picture render's, a frame has no texture, the switch is at its default, or GL fails.
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;

    std::shared_ptr<EffectSetting<bool>> GetEnabledSetting() override;
    std::shared_ptr<EffectSetting<int>> GetTypeSetting() override;
    std::shared_ptr<EffectSetting<int>> GetTemplateRadiusSetting() override;
    std::shared_ptr<EffectSetting<int>> GetSearchRadiusSetting() override;
    std::shared_ptr<EffectSetting<float>> GetStrengthSetting() override;

private:
    void Init();

    TimeKey mSpeedCurveDuration;
    TimeKey mPlayDuration;
    uint8_t mEnableIndex = 0;
    uint8_t mTypeIndex = 0;
    uint8_t mTemplateRadiusIndex = 0;
    uint8_t mSearchRadiusIndex = 0;
    uint8_t mStrengthIndex = 0;
};
