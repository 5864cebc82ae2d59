/*
 * Describes the split view as an effect resource with a fixed identity and zero duration, and
 * hands each effect it creates a shared pointer to itself.
 */
#include "src/effects/split/SplitResource.h"

#include "src/effects/split/SplitEffect.h"

SplitResource::SplitResource() : RevodEzoziRaduVavizaResource("Split") {
    SetIsMediaSource(false);
    SetType(kResourceEffect);
    SetUuid("Split");
    SetTitle("Split");
    SetDuration(TimeKey(0.0));
    SetName("");
    SetPath("");
}

SplitResource::~SplitResource() = default;

std::shared_ptr<Effect> SplitResource::CreateEffect(std::shared_ptr<BlockDuration>) {
    std::shared_ptr<Resource> self = shared_from_this();
    return std::make_shared<SplitEffect>(self);
}
