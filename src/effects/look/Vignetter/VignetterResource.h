#pragma once
// The resource of the Vignetter effect ("Vignetter", type EFFECT).

#include <memory>

#include "src/model/effectmodel/RevodEzoziRaduVavizaResource.h"

class VignetterResource : public RevodEzoziRaduVavizaResource {
public:
    VignetterResource();
    ~VignetterResource() override;

    rapidjson::Value Serialize(rapidjson::Document&) override { return rapidjson::Value(); }
    bool Unserialize(const rapidjson::Value&) override { return true; }
    // A new effect for the block (its switch keyed over the play duration). std::bad_weak_ptr when no
    // shared pointer owns the resource.
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
