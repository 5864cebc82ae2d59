#pragma once
// The resource of the colour editor ("ColorEditor", type EFFECT): the multi-colour effect's child
// resource, from which every colour grade is created.

#include <memory>

#include "src/model/effectmodel/RevodEzoziRaduVavizaResource.h"

class ColorEditorResource : public RevodEzoziRaduVavizaResource {
public:
    ColorEditorResource();
    ~ColorEditorResource() override;

    rapidjson::Value Serialize(rapidjson::Document&) override { return rapidjson::Value(); }
    bool Unserialize(const rapidjson::Value&) override { return true; }
    // A new editor for the block: keys in file time over the file duration when the block plays
    // with a speed curve, else in block time over its play duration. std::bad_weak_ptr when no
    // shared pointer owns the resource.
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override;
};
