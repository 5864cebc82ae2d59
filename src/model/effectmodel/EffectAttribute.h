#pragma once
// The media attribute of a block whose resource is itself an effect: it presents no streams and
// takes no further effects.

#include "src/model/effectmodel/MediaAttribute.h"

class EffectAttribute : public MediaAttribute {
public:
    EffectAttribute(std::shared_ptr<Resource> resource, const EffectList& effects, BlockAttribute* owner);
    ~EffectAttribute() override;

    std::shared_ptr<MediaAttribute> Clone(BlockAttribute* ownerBlock) override;
    bool CanAddEffect(const std::shared_ptr<Resource>&) override { return false; }
    // Only from another effect attribute.
    bool CopyFrom(const std::shared_ptr<MediaAttribute>& other) override;
    bool CopyValuesFrom(const std::shared_ptr<MediaAttribute>& other,
                        const std::shared_ptr<BlockDuration>& otherDuration) override;
};
