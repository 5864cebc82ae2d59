#pragma once
// The resource of the blend effect ("Blender", type EFFECT).

#include <memory>

#include "src/model/effectmodel/RevodEzoziRaduVavizaResource.h"

class BlenderResource : public RevodEzoziRaduVavizaResource {
public:
    BlenderResource();
    ~BlenderResource() override;

    rapidjson::Value Serialize(rapidjson::Document&) override { return rapidjson::Value(); }
    bool Unserialize(const rapidjson::Value&) override { return true; }
    // A new blend effect for the block: keys in file time over the default duration when the block
    // plays with a speed curve, else in block time over its play duration.
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
