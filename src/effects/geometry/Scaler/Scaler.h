#pragma once
// The scaler's place in a block's effect chain: made disabled, without settings, and it never draws.
// It answers the rule by which the painter picks a resampling program for a scale ratio.

#include <memory>

#include "src/gl/frames/VideoBlockEffect.h"

class Scaler : public VideoBlockEffect {
public:
    // Resampling program indices the rule answers (the painter's scale programs).
    static constexpr int kNearest = 0;
    static constexpr int kLinearEx = 2;
    static constexpr int kBiLinear = 3;
    static constexpr int kBiCubicTriangular = 4;
    static constexpr int kBiCubicBSpline = 6;

    Scaler(std::shared_ptr<Resource> resource, MediaAttribute* owner);
    Scaler(std::shared_ptr<Resource> resource, Effect* parent);
    ~Scaler() override;

    // A new, disabled scaler on the same resource: the scaler has nothing to copy.
    std::shared_ptr<Effect> Clone(Effect* parent) override;
    // The base copy when `other` is a scaler; false and no change otherwise.
    bool CopyFrom(const std::shared_ptr<Effect>& other) override;
    // Draws nothing, so always false.
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;

    // The program for drawing at `ratio` (drawn size over texture size): the GL core's rule
    // (ChooseScaleFilter), which the painter uses.
    static int ChooseFilter(float ratio, bool exactAllowed);
};
