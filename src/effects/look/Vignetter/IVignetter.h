/*
 * Lets callers reach the vignette's settings without depending on the class that draws it; the
 * inherited constructors let that class pass its resource and its owner or parent down.
 */
#pragma once
// The vignette effect's interface: its switch and its five keyframable values.

#include <memory>

#include "src/gl/frames/VideoBlockEffect.h"
#include "src/foundation/utils/ValueKey.h"

class IVignetter : public VideoBlockEffect {
public:
    using VideoBlockEffect::VideoBlockEffect;
    ~IVignetter() override = default;

    virtual std::shared_ptr<EffectSetting<bool>> GetEnabledSetting() = 0;
    // The drawing class tests this value's default to decide whether it draws.
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetAmountSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetSizeSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetRoundnessSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetFeatherSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetInnerlightSetting() = 0;
};
