#pragma once
// The resource of the frame interpolation effect ("MemcAI", type EFFECT).

#include <memory>

#include "src/model/effectmodel/RevodEzoziRaduVavizaResource.h"

class MemcAIResource : public RevodEzoziRaduVavizaResource {
public:
    MemcAIResource();
    ~MemcAIResource() override;

    rapidjson::Value Serialize(rapidjson::Document&) override { return rapidjson::Value(); }
    bool Unserialize(const rapidjson::Value&) override { return true; }
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
