#pragma once
// The effect that owns settings. Settings keep a plain, non-owning pointer to it and reach the
// timeline block that plays it through GetBlockAttribute. Effects live in shared pointers.

#include <memory>

class BlockAttribute;

class Effect : public std::enable_shared_from_this<Effect> {
public:
    virtual ~Effect() = default;

    // The attribute of the block that plays this effect; empty while the effect is not attached.
    virtual std::shared_ptr<BlockAttribute> GetBlockAttribute() = 0;
};
