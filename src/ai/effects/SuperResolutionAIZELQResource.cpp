#include "src/ai/effects/SuperResolutionAIZELQResource.h"

#include "src/ai/effects/SuperResolutionZELQAI.h"

SuperResolutionAIZELQResource::SuperResolutionAIZELQResource() {
    uuid = "SuperResolutionAIZELQ";
}

SuperResolutionAIZELQResource::~SuperResolutionAIZELQResource() = default;

std::shared_ptr<Effect> SuperResolutionAIZELQResource::CreateEffect(std::shared_ptr<BlockDuration>) {
    // shared_from_this throws std::bad_weak_ptr when no shared pointer owns the resource.
    return std::make_shared<SuperResolutionZELQAI>(shared_from_this(), nullptr);
}
