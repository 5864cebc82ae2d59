#pragma once
// The resource of the super-resolution effect ("SuperResolutionAIZELQ"); makes detached effects
// on the process's inference host. Must be held by a shared pointer.

#include <memory>

#include "src/model/effectmodel/VideoEffectResource.h"

class SuperResolutionAIZELQResource : public VideoEffectResource {
public:
    SuperResolutionAIZELQResource();
    ~SuperResolutionAIZELQResource() override;

    rapidjson::Value Serialize(rapidjson::Document&) override { return rapidjson::Value(); }
    bool Unserialize(const rapidjson::Value&) override { return true; }
    // A new effect with no parent; the argument is not used.
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
