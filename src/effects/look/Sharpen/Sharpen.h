#pragma once
// Sharpens by unsharp masking in one fragment program: a Gaussian blur whose radius grows with the
// amount, and the difference to it added back. On by default with amount 0, and then it draws nothing.

#include <memory>

#include "src/effects/look/Sharpen/ISharpen.h"
#include "src/foundation/utils/TimeKey.h"

class Sharpen : public ISharpen {
public:
    Sharpen(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
            std::shared_ptr<Resource> resource, MediaAttribute* owner);
    Sharpen(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
            std::shared_ptr<Resource> resource, Effect* parent);
    ~Sharpen() override;

    // std::bad_weak_ptr when no shared pointer owns this effect.
    std::shared_ptr<Effect> Clone(Effect* parent) override;
    // The first input sharpened into `output` at its size. False when off, when the frames or the info
    // are not a picture render's, a frame has no texture, the amount is at its default (the output is
    // sized and the program built all the same), or GL fails.
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;

    std::shared_ptr<EffectSetting<bool>> GetEnabledSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetValueSetting() override;

private:
    void Init();

    TimeKey mSpeedCurveDuration;
    TimeKey mPlayDuration;
    uint8_t mEnableIndex = 0;
    uint8_t mValueIndex = 0;
};
