#pragma once
// The time range a setting's preset covers. Writing a keyframed preset adjusts start and end in
// place; constant settings ignore the range.

#include "src/foundation/utils/TimeKey.h"

struct PresetRange {
    TimeKey start;
    bool keyframed = false;
    TimeKey end;
    TimeKey fixedDuration;
};
