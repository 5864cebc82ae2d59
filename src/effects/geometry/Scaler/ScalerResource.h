#pragma once
// The resource of the scaler ("Scaler", type EFFECT): makes the chain's scaler of a block.

#include <memory>

#include "src/model/effectmodel/RevodEzoziRaduVavizaResource.h"

class ScalerResource : public RevodEzoziRaduVavizaResource {
public:
    ScalerResource();
    ~ScalerResource() override;

    rapidjson::Value Serialize(rapidjson::Document&) override { return rapidjson::Value(); }
    bool Unserialize(const rapidjson::Value&) override { return true; }
    // A new, disabled scaler on this resource without an owner; std::bad_weak_ptr when no shared
    // pointer owns the resource.
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
