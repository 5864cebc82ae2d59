#pragma once
// Composites its input over a base frame with one of 24 blend modes and a keyframed opacity; in mask
// mode the input's alpha masks the base instead. Without a valid base the input is blended over a
// transparent picture of its own size.

#include <memory>

#include "src/effects/geometry/Blender/IBlender.h"
#include "src/foundation/utils/TimeKey.h"

class Blender : public IBlender {
public:
    Blender(const TimeKey& fileTimeDuration, const TimeKey& playDuration, std::shared_ptr<Resource> resource,
            Effect* parent);
    ~Blender() override;

    std::shared_ptr<Effect> Clone(Effect* parent) override;
    // `auxiliary` is the base frame (a VideoFrame) or empty. False, drawing nothing, without an input,
    // with render information of another kind, or when the output cannot be bound.
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;

    std::shared_ptr<EffectSetting<int>> GetModeSetting() override;
    std::shared_ptr<EffectSetting<ValueKey>> GetOpacitySetting() override;
    void SetMaskMode(bool maskMode, bool reverse) override;

private:
    TimeKey mFileTimeDuration;
    TimeKey mPlayDuration;
    bool mMaskMode = false;
    bool mMaskReverse = true;
    uint8_t mModeIndex = 0;
    uint8_t mOpacityIndex = 0;
};
