#pragma once
// The resource of a simple picture effect that needs nothing but its effect class: the uuid is the
// effect's `kEffectId`, and each block gets a new effect whose settings are keyed in file time under a
// speed curve (over the block's default duration), else in block time over its play duration.
// The effect class has the constructor Effect(speedCurveDuration, playDuration, resource, owner).
// Effects with resource data of their own (tables, files, presets) write a resource class instead.

#include <memory>

#include "src/model/effectmodel/RevodEzoziRaduVavizaResource.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/foundation/utils/TimeKey.h"

class MediaAttribute;

template <typename EffectClass>
class BlockEffectResource : public RevodEzoziRaduVavizaResource {
public:
    BlockEffectResource() : RevodEzoziRaduVavizaResource(EffectClass::kEffectId) {}
    ~BlockEffectResource() override = default;

    // Nothing of its own to store: the effect id is fixed.
    rapidjson::Value Serialize(rapidjson::Document&) override { return rapidjson::Value(); }
    bool Unserialize(const rapidjson::Value&) override { return true; }

    // std::bad_weak_ptr when no shared pointer owns the resource.
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration> duration) override {
        auto self = shared_from_this();
        TimeKey speedCurve(0.0), play(0.0);
        if (duration) {
            if (duration->HasCurveSpeed()) speedCurve = duration->GetDefaultDuration();
            play = duration->GetPlayDuration();
        }
        return std::make_shared<EffectClass>(speedCurve, play, self, static_cast<MediaAttribute*>(nullptr));
    }
};
