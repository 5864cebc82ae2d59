#pragma once
// A frozen frame as callers see it: its id (freeze time, source-file time), the block time where
// it starts playing and its length in source-block time.

#include "src/foundation/utils/TimeKey.h"

struct SFrozenFrame {
    TimeKey id;
    TimeKey blockStart;
    TimeKey duration;
};
