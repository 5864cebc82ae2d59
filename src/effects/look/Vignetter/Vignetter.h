#pragma once
// Darkens (negative amount) or lightens the border of a picture with an elliptical or round vignette
// of adjustable size and edge softness, and can brighten the whole picture ("inner light"). One pass.
// With the amount at its default it draws nothing.

#include <memory>

#include "src/effects/look/Vignetter/IVignetter.h"
#include "src/foundation/utils/TimeKey.h"

class Vignetter : public IVignetter {
public:
    Vignetter(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
              std::shared_ptr<Resource> resource, MediaAttribute* owner);
    Vignetter(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
              std::shared_ptr<Resource> resource, Effect* parent);
    ~Vignetter() override;

    // std::bad_weak_ptr when no shared pointer owns this effect.
    std::shared_ptr<Effect> Clone(Effect* parent) override;
    // The first input with the vignette into `output` at its size. False when off, when the frames or
    // the info are not a picture render's, a frame has no texture, the amount is at its default (the
    // output is sized and the program built all the same), or GL fails.
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;

    std::shared_ptr<EffectSetting<bool>> GetEnabledSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetAmountSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetSizeSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetRoundnessSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetFeatherSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetInnerlightSetting() override;

private:
    void Init();

    TimeKey mSpeedCurveDuration;
    TimeKey mPlayDuration;
    uint8_t mEnableIndex = 0;
    uint8_t mAmountIndex = 0;
    uint8_t mSizeIndex = 0;
    uint8_t mRoundnessIndex = 0;
    uint8_t mFeatherIndex = 0;
    uint8_t mInnerlightIndex = 0;
};
