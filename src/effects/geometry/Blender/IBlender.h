#pragma once
// The blend effect's interface: its mode and opacity settings and the mask mode switch.

#include <memory>

#include "src/gl/frames/VideoBlockEffect.h"

class IBlender : public VideoBlockEffect {
public:
    using VideoBlockEffect::VideoBlockEffect;
    ~IBlender() override = default;

    virtual std::shared_ptr<EffectSetting<int>> GetModeSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetOpacitySetting() = 0;
    // Mask mode draws the base with the input's alpha as its mask (inverted when `reverse`).
    virtual void SetMaskMode(bool maskMode, bool reverse) = 0;
};
