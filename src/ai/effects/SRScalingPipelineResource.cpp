/*
 * Gives the pipeline's resource its name and hands the resource itself to the pipelines it makes.
 */
#include "src/ai/effects/SRScalingPipelineResource.h"

#include "src/ai/effects/SRScalingPipeline.h"

SRScalingPipelineResource::SRScalingPipelineResource() : RevodEzoziRaduVavizaResource("SRScalingPipeline") {
    SetIsMediaSource(false);
}

SRScalingPipelineResource::~SRScalingPipelineResource() = default;

// Each call builds a separate pipeline; nothing is cached here.
std::shared_ptr<Effect> SRScalingPipelineResource::CreateEffect(std::shared_ptr<BlockDuration>) {
    // shared_from_this throws std::bad_weak_ptr when no shared pointer owns the resource.
    return std::make_shared<SRScalingPipeline>(shared_from_this(), nullptr);
}
