#pragma once
// The frame on screen at a block time: a source-file time, or inside a frozen still the freeze time
// and the offset into the still.

#include "src/foundation/utils/TimeKey.h"

struct SourcePosition {
    TimeKey time;
    bool inFrozenFrame = false;
    TimeKey frozenOffset;
};
