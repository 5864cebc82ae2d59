#pragma once
// The resource of the face enhancement effect ("FaceEnhancer", type EFFECT). One shared instance
// per process makes the face effects and lets the pipeline recognise them.

#include <memory>

#include "src/model/effectmodel/RevodEzoziRaduVavizaResource.h"

class FaceEnhancerResource : public RevodEzoziRaduVavizaResource {
public:
    FaceEnhancerResource();
    ~FaceEnhancerResource() override;

    // The process-wide resource, made on first use.
    static std::shared_ptr<FaceEnhancerResource> Shared();

    rapidjson::Value Serialize(rapidjson::Document&) override { return rapidjson::Value(); }
    bool Unserialize(const rapidjson::Value&) override { return true; }
    // A new face effect on this resource with no parent; std::bad_weak_ptr when no shared pointer
    // owns the resource.
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
