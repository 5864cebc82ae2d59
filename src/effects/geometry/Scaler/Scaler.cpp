/*
 * Holds a place in the effect chain without drawing: both constructors disable the effect, filter
 * refuses each render, and the choice of a resampling program goes straight to the shared scale
 * rule.
 */
#include "src/effects/geometry/Scaler/Scaler.h"

#include "src/gl/opengl/ScaleFilterRule.h"

Scaler::Scaler(std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : VideoBlockEffect(std::move(resource), owner) {
    SetEnabled(false);
    SetBuiltIn(true);
}

Scaler::Scaler(std::shared_ptr<Resource> resource, Effect* parent)
    : VideoBlockEffect(std::move(resource), parent) {
    SetEnabled(false);
    SetBuiltIn(true);
}

Scaler::~Scaler() = default;

std::shared_ptr<Effect> Scaler::Clone(Effect* parent) {
    shared_from_this();  // std::bad_weak_ptr when no shared pointer owns this effect, as for every effect
    return std::make_shared<Scaler>(GetResource(), parent);
}

bool Scaler::CopyFrom(const std::shared_ptr<Effect>& other) {
    // The type test comes before the base copy, so another kind of effect, or a null pointer,
    // changes nothing here.
    if (!std::dynamic_pointer_cast<Scaler>(other)) return false;
    return Effect::CopyFrom(other);
}

bool Scaler::filter(const std::shared_ptr<UniversalInfo>&, const std::shared_ptr<void>&,
                    const std::vector<std::shared_ptr<VideoFrame>>&, const std::shared_ptr<VideoFrame>&) {
    return false;
}

int Scaler::ChooseFilter(float ratio, bool exactAllowed) { return ChooseScaleFilter(ratio, exactAllowed); }
