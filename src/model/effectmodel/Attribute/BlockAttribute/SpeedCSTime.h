#pragma once
// A source-file position told as a range of source-file times (normally one segment of a speed
// curve) and the position inside it measured in curve time (0 at start, 1 at end).

#include "src/foundation/utils/TimeKey.h"
#include "src/foundation/utils/ValueKey.h"

struct SpeedCSTime {
    TimeKey start;
    TimeKey end;
    ValueKey ratio;
};
