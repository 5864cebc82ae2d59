#pragma once
// The video settings effect's interface: its one switch, asking for the block's video deinterlaced.

#include <memory>

#include "src/gl/frames/VideoBlockEffect.h"

class IVideoSettings : public VideoBlockEffect {
public:
    using VideoBlockEffect::VideoBlockEffect;
    ~IVideoSettings() override = default;

    virtual std::shared_ptr<EffectSetting<bool>> GetForceDeinterlaceSetting() = 0;
};
