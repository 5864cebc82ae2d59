#pragma once
// The background effect's interface: the colour pair, the blur level and the pattern picture.

#include <memory>

#include "src/gl/frames/VideoBlockEffect.h"

class ColorValuePair;
class SettingResource;

class IBlockBGP : public VideoBlockEffect {
public:
    using VideoBlockEffect::VideoBlockEffect;
    ~IBlockBGP() override = default;

    virtual std::shared_ptr<EffectSetting<ColorValuePair>> GetColorSetting() = 0;
    virtual std::shared_ptr<EffectSetting<int>> GetIndexedIntSetting() = 0;
    virtual std::shared_ptr<EffectSetting<SettingResource>> GetImageSetting() = 0;
};
