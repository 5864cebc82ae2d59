#pragma once
// The resource of one kind of effect: it makes the effects of its kind for the blocks that hold
// them. Not a media file, so it has no streams.

#include <memory>

#include "Decoder/Resource.h"

class BlockDuration;
class Effect;

class EffectResource : public Resource {
public:
    EffectResource() = default;
    ~EffectResource() override;

    // A new effect of this kind for a block with the given time model. Needs this resource to be
    // held by a shared pointer.
    virtual std::shared_ptr<Effect> CreateEffect(const std::shared_ptr<BlockDuration>& duration) = 0;
};
