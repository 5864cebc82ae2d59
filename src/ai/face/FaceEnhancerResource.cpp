/*
 * Hands out the shared resource and makes face effects on it; the duration given to CreateEffect
 * has no influence on the effect, only its reference is released.
 */
#include "src/ai/face/FaceEnhancerResource.h"

#include "src/ai/face/FaceEnhancer.h"

FaceEnhancerResource::FaceEnhancerResource() : RevodEzoziRaduVavizaResource("FaceEnhancer") {}

FaceEnhancerResource::~FaceEnhancerResource() = default;

std::shared_ptr<FaceEnhancerResource> FaceEnhancerResource::Shared() {
    static const std::shared_ptr<FaceEnhancerResource> resource = std::make_shared<FaceEnhancerResource>();
    return resource;
}

std::shared_ptr<Effect> FaceEnhancerResource::CreateEffect(std::shared_ptr<BlockDuration> duration) {
    duration.reset();
    return std::make_shared<FaceEnhancer>(shared_from_this(), nullptr);
}
