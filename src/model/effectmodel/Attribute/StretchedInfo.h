#pragma once
// One span of a stretch: [start, end] of the old time line now lasts newDuration. A frozen span
// holds the value found at its start (start equals end for a frozen frame).

#include "src/foundation/utils/TimeKey.h"

struct StretchedInfo {
    TimeKey start;
    TimeKey end;
    TimeKey newDuration;
    bool frozen = false;
};
