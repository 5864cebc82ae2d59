#pragma once
// One cut or trim of a timeline block in one time domain: the kept range [start, end], and
// whether keyframe times are to be moved so that the cut start becomes 0.

#include "src/foundation/utils/TimeKey.h"

struct CutInfo {
    TimeKey offset;
    TimeKey duration;
    TimeKey start;
    TimeKey end;
    bool rebase = false;
};
