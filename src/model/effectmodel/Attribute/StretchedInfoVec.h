#pragma once
// One change of a time domain's length: the spans that change, in ascending order and not
// overlapping, and the domain's valid range and total duration after the change.

#include <vector>

#include "src/model/effectmodel/Attribute/StretchedInfo.h"
#include "src/foundation/utils/TimeKey.h"

struct StretchedInfoVec {
    std::vector<StretchedInfo> infos;
    TimeKey validStart;
    TimeKey validEnd;
    TimeKey duration;
};
