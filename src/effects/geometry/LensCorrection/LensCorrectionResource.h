#pragma once
// The resource of the lens correction ("LensCorrection", type EFFECT).

#include <memory>

#include "src/model/effectmodel/RevodEzoziRaduVavizaResource.h"

class LensCorrectionResource : public RevodEzoziRaduVavizaResource {
public:
    LensCorrectionResource();
    ~LensCorrectionResource() override;

    rapidjson::Value Serialize(rapidjson::Document&) override { return rapidjson::Value(); }
    bool Unserialize(const rapidjson::Value&) override { return true; }
    // A new lens correction for the block: keys in file time over the default duration when the block
    // plays with a speed curve, else over its play duration. std::bad_weak_ptr when no shared pointer
    // owns the resource.
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
