#pragma once
// Before/after in one picture: the first input left of the split position, the second right of it
// (a hard edge; the control paints the line). Mode 0 splits, 1 shows the first input only, anything
// else the second; with the enable setting off it never splits. The output takes the second input's
// size. Settings at time 0: "SplitEffectEnable", "SplitEffectMode", "SplitEffectSplitX" (0..1).

#include <memory>
#include <string>
#include <vector>

#include "src/gl/frames/VideoBlockEffect.h"
#include "src/foundation/utils/ValueKey.h"

class SplitEffect : public VideoBlockEffect {
public:
    static constexpr uint8_t kEnableIndex = 0;
    static constexpr uint8_t kModeIndex = 1;
    static constexpr uint8_t kSplitXIndex = 2;

    explicit SplitEffect(std::shared_ptr<Resource> resource);
    ~SplitEffect() override;

    std::shared_ptr<Effect> Clone(Effect* parent) override;
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& source,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;

    std::string GetCtrlName() override { return "SplitCtrl"; }
    // A new split control (the caller owns it).
    GLCtrlBase* CreateCtrl(const std::string& name) override;

    bool IsSplitEnabled() const;
    int GetMode() const;
    // True when the picture is split (enabled and mode 0).
    bool IsSplitting() const { return IsSplitEnabled() && GetMode() == 0; }
    double GetSplitX() const;
    void SetSplitX(double value);
};
