#pragma once
// One text block a screen shows, as its on-canvas controller asks for it: the block and its times
// (a still preview has none, so they stay 0).

#include <memory>

#include "src/foundation/utils/TimeKey.h"

class BlockAttribute;

struct ShowingBlock {
    std::shared_ptr<void> reserved;
    std::shared_ptr<BlockAttribute> block;
    TimeKey start;
    TimeKey end;
    TimeKey sourceStart;
    TimeKey sourceEnd;
};
