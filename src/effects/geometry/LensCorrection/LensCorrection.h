#pragma once
// Corrects radial lens distortion by resampling the frame through a two-term radial model: one fixed
// coefficient and one the user adjusts. Off by default; then it draws nothing.

#include <memory>

#include "src/effects/geometry/LensCorrection/ILensCorrection.h"
#include "src/foundation/utils/TimeKey.h"

class LensCorrection : public ILensCorrection {
public:
    // The fixed first coefficient of the model.
    static constexpr float kK1 = -0.19377033f;

    LensCorrection(const TimeKey& curveDefaultDuration, const TimeKey& playDuration,
                   std::shared_ptr<Resource> resource, MediaAttribute* owner);
    LensCorrection(const TimeKey& curveDefaultDuration, const TimeKey& playDuration,
                   std::shared_ptr<Resource> resource, Effect* parent);
    ~LensCorrection() override;

    // A copy with the same times and resource for `parent`, settings copied.
    std::shared_ptr<Effect> Clone(Effect* parent) override;
    // Draws the first input corrected into `output`, at the input's size. False when the inputs,
    // output or info are not a picture render's, when either frame has no texture or the input is
    // empty, when the correction is off, or when the program or frame buffer fails; once the output
    // could be sized it has the input's size.
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;

    std::shared_ptr<EffectSetting<bool>> GetEnabledSetting() override;
    std::shared_ptr<EffectSetting<float>> GetAdjustValueSetting() override;

private:
    void Init();

    TimeKey mCurveDefaultDuration;
    TimeKey mPlayDuration;
    uint8_t mEnabledIndex = 0;
    uint8_t mAdjustValueIndex = 0;
};
