/*
 * Copies the attribute and guards both copy operations so that only another attribute of this
 * class reaches the base class's copying.
 */
#include "src/model/effectmodel/EffectAttribute.h"

#include <utility>

EffectAttribute::EffectAttribute(std::shared_ptr<Resource> resource, const EffectList& effects,
                                 BlockAttribute* owner)
    : MediaAttribute(std::move(resource), nullptr, effects, owner) {
    id = "EffectAttribute";
}

EffectAttribute::~EffectAttribute() = default;

std::shared_ptr<MediaAttribute> EffectAttribute::Clone(BlockAttribute* ownerBlock) {
    // The copy starts with the same resource object and no effects; CopyFrom does the rest.
    // shared_from_this needs this object to be held by a shared pointer already.
    auto copy = std::make_shared<EffectAttribute>(resource, EffectList{}, ownerBlock);
    copy->CopyFrom(shared_from_this());
    return copy;
}

bool EffectAttribute::CopyFrom(const std::shared_ptr<MediaAttribute>& other) {
    // The cast also gives null for an empty pointer, so that is refused too.
    if (!std::dynamic_pointer_cast<EffectAttribute>(other)) return false;
    return MediaAttribute::CopyFrom(other);
}

bool EffectAttribute::CopyValuesFrom(const std::shared_ptr<MediaAttribute>& other,
                                     const std::shared_ptr<BlockDuration>& otherDuration) {
    if (!std::dynamic_pointer_cast<EffectAttribute>(other)) return false;
    return MediaAttribute::CopyValuesFrom(other, otherDuration);
}
