#pragma once
// The resource of the scaling pipeline ("SRScalingPipeline"): an effect resource, not a media
// source, that makes detached pipelines on the process's inference host. Must be held by a shared
// pointer. SRScalingPipeline::Create keeps one for the whole process.

#include <memory>

#include "src/model/effectmodel/RevodEzoziRaduVavizaResource.h"

class SRScalingPipelineResource : public RevodEzoziRaduVavizaResource {
public:
    SRScalingPipelineResource();
    ~SRScalingPipelineResource() override;

    // A new pipeline with no parent; the argument is not used.
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
