#pragma once
// The sharpen effect's interface: its switch and its keyframable amount.

#include <memory>

#include "src/gl/frames/VideoBlockEffect.h"
#include "src/foundation/utils/ValueKey.h"

class ISharpen : public VideoBlockEffect {
public:
    using VideoBlockEffect::VideoBlockEffect;
    ~ISharpen() override = default;

    virtual std::shared_ptr<EffectSetting<bool>> GetEnabledSetting() = 0;
    virtual std::shared_ptr<EffectSetting<ValueKey>> GetValueSetting() = 0;
};
