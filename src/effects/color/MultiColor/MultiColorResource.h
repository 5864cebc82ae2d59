#pragma once
// The resource of the multi-colour effect ("MultiColor", type EFFECT).

#include <memory>

#include "src/model/effectmodel/RevodEzoziRaduVavizaResource.h"

class MultiColorResource : public RevodEzoziRaduVavizaResource {
public:
    MultiColorResource();
    ~MultiColorResource() override;

    rapidjson::Value Serialize(rapidjson::Document&) override { return rapidjson::Value(); }
    bool Unserialize(const rapidjson::Value&) override { return true; }
    // A new multi-colour effect for the block (default duration as speed-curve time when the block
    // plays with a speed curve). std::bad_weak_ptr when no shared pointer owns the resource.
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
