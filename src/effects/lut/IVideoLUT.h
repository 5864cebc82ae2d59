#pragma once
// The LUT effect's interface: the LUT it draws with, its switch and its opacity.

#include <memory>

#include "src/gl/frames/VideoEffect.h"
#include "src/foundation/utils/TimeKey.h"

class LUTInfo;

class IVideoLUT : public VideoEffect {
public:
    using VideoEffect::VideoEffect;
    ~IVideoLUT() override = default;

    virtual bool SetLUT(const TimeKey& time, const std::shared_ptr<Resource>& resource) = 0;
    virtual std::shared_ptr<EffectSetting<bool>> GetEnabledSetting() = 0;
    virtual std::shared_ptr<EffectSetting<LUTInfo>> GetLUTSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetOpacitySetting() = 0;
};
