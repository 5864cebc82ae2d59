#pragma once
// The resource of the stabilisation effect ("Stabilization", type EFFECT).

#include <memory>

#include "src/model/effectmodel/RevodEzoziRaduVavizaResource.h"

class StabilizationResource : public RevodEzoziRaduVavizaResource {
public:
    StabilizationResource();
    ~StabilizationResource() override;

    rapidjson::Value Serialize(rapidjson::Document&) override { return rapidjson::Value(); }
    bool Unserialize(const rapidjson::Value&) override { return true; }
    // A new stabilisation for the block over its play duration. std::bad_weak_ptr when no shared
    // pointer owns the resource.
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
