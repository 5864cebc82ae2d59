#pragma once
// The time-range model of one timeline block, as the effect settings see it: the block hands out
// its duration model, through which settings convert their times to block time.

#include <memory>

class BlockDuration;

class BlockAttribute {
public:
    virtual ~BlockAttribute() = default;

    // The block's duration model; may be empty.
    virtual std::shared_ptr<BlockDuration> GetBlockDuration() = 0;
};
