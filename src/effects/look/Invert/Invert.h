#pragma once
// The smallest complete picture effect, and the example of docs/adding-an-effect.md: it turns each
// colour channel c into 1 - c, mixed with the original by its "InvertAmount" (0..100, default 100).
// Alpha is kept; fully transparent pixels are left as they are. One pass with a shader of its own.
// Its resource is BlockEffectResource<Invert>, registered in src/host/plugins/BuiltinEffectMakers.cpp.

#include <memory>

#include "src/gl/frames/VideoBlockEffect.h"
#include "src/foundation/utils/TimeKey.h"
#include "src/foundation/utils/ValueKey.h"

class Invert : public VideoBlockEffect {
public:
    // The resource's uuid, and the effect's name in presets and projects.
    static constexpr const char* kEffectId = "Invert";

    Invert(const TimeKey& speedCurveDuration, const TimeKey& playDuration, std::shared_ptr<Resource> resource,
           MediaAttribute* owner);
    Invert(const TimeKey& speedCurveDuration, const TimeKey& playDuration, std::shared_ptr<Resource> resource,
           Effect* parent);
    ~Invert() override;

    // std::bad_weak_ptr when no shared pointer owns this effect.
    std::shared_ptr<Effect> Clone(Effect* parent) override;
    // The first input inverted into `output` at its size. False, nothing drawn, when off, when the
    // amount is 0, when the frames or the info are not a picture render's, or when GL fails.
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;

    std::shared_ptr<EffectSetting<bool>> GetEnabledSetting() const;
    std::shared_ptr<EffectSetting<ValueKey>> GetAmountSetting() const;

private:
    void Init();

    TimeKey mSpeedCurveDuration;
    TimeKey mPlayDuration;
    uint8_t mEnableIndex = 0;
    uint8_t mAmountIndex = 0;
};
