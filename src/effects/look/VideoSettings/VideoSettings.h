#pragma once
// Carries the block's "force deinterlace" switch for the generic setting operations (list, enable,
// save, copy, reset). It never draws: its filter answers false whatever the switch holds.

#include <memory>

#include "src/effects/look/VideoSettings/IVideoSettings.h"
#include "src/foundation/utils/TimeKey.h"

class VideoSettings : public IVideoSettings {
public:
    VideoSettings(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
                  std::shared_ptr<Resource> resource, MediaAttribute* owner);
    VideoSettings(const TimeKey& speedCurveDuration, const TimeKey& playDuration,
                  std::shared_ptr<Resource> resource, Effect* parent);
    ~VideoSettings() override;

    // std::bad_weak_ptr when no shared pointer owns this effect.
    std::shared_ptr<Effect> Clone(Effect* parent) override;
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;

    std::shared_ptr<EffectSetting<bool>> GetForceDeinterlaceSetting() override;

private:
    void Init();

    TimeKey mSpeedCurveDuration;
    TimeKey mPlayDuration;
    uint8_t mForceDeinterlaceIndex = 0;
};
