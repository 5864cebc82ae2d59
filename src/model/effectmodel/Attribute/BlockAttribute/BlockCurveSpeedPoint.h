#pragma once
// One point of a block's speed curve: a source-file position with the speed just before and just
// after it. Points compare equal on position, speeds and weight; `stuck` and the derived curve
// time take no part. A point whose source-file time is below 0 is the "no point" answer.

#include <memory>

#include "src/model/effectmodel/Attribute/KeyframeMap.h"
#include "src/foundation/utils/TimeKey.h"
#include "src/foundation/utils/ValueKey.h"

struct BlockCurveSpeedPoint {
    TimeKey sourceFileTime{-1.0};
    ValueKey weight{1.0 / 3.0};
    bool stuck = false;
    ValueKey speedL{1.0};
    ValueKey speedR{1.0};
    TimeKey curveTime{-1.0};

    bool operator==(const BlockCurveSpeedPoint& other) const {
        return sourceFileTime == other.sourceFileTime && speedL == other.speedL && speedR == other.speedR &&
               weight == other.weight;
    }
    bool IsValid() const { return !(sourceFileTime < ValueKey(0.0)); }
};

// Shared points filed under TimeKey::ToMicroseconds of their source-file time.
using CurvePointMap = KeyframeMap<std::shared_ptr<BlockCurveSpeedPoint>>;
