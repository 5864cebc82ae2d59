#pragma once
// The resource of the mask effect every block carries. It has no file; its effects accept the mask
// layer resources of ChildResources(), a list nothing in this system fills.

#include <memory>
#include <vector>

#include "src/model/effectmodel/VideoEffectResource.h"

class MaskMainRes : public VideoEffectResource {
public:
    MaskMainRes();
    ~MaskMainRes() override = default;

    // Needs the resource held by a shared pointer (else std::bad_weak_ptr).
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
    rapidjson::Value Serialize(rapidjson::Document&) override { return rapidjson::Value(); }
    bool Load(const std::string&) override { return true; }
    bool IsCompatibleWith(const std::shared_ptr<Resource>&) override { return false; }

    static const std::vector<std::shared_ptr<Resource>>& ChildResources();
};
