#pragma once
// The piece of a speed curve between two neighbouring points. Its speed runs along a cubic Bezier
// over curve time; 1/speed is integrated in fixed steps with a checkpoint every ten steps, so a
// conversion costs one lookup and at most ten steps. Constant-speed segments convert linearly and
// keep no checkpoints. The fields are a snapshot of the two points when the segment was made.

#include <memory>

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSpeedPoint.h"
#include "src/model/effectmodel/Attribute/KeyframeMap.h"
#include "src/foundation/utils/TimeKey.h"
#include "src/foundation/utils/ValueKey.h"

class BezierCurve;

class BlockCurveSegment {
public:
    // Fills the segment from its two points and integrates it. `step` receives the integration
    // step chosen (100 ms, or a hundredth of the curve span when larger). A speed below 0 on the
    // way logs "Init:: speed < 0" and throws std::runtime_error("CHECK_FATAL").
    void Init(const std::shared_ptr<BlockCurveSpeedPoint>& l, const std::shared_ptr<BlockCurveSpeedPoint>& r,
              TimeKey& stepOut);

    // The speed in effect at a curve time: constant over each step, taken at the step's start.
    ValueKey SpeedAtCurveTime(const TimeKey& time) const;
    TimeKey SourceFileTimeToCurveTime(const TimeKey& time) const;
    TimeKey CurveTimeToSourceFileTime(const TimeKey& time) const;
    bool IsConstant() const { return speedStart == speedEnd; }

    std::shared_ptr<BlockCurveSpeedPoint> left;
    std::shared_ptr<BlockCurveSpeedPoint> right;
    TimeKey sourceStart;
    TimeKey sourceEnd;
    ValueKey speedStart{1.0};
    ValueKey speedEnd{1.0};
    TimeKey curveStart;
    TimeKey curveEnd;
    TimeKey step;
    std::shared_ptr<BezierCurve> curve;
    // Checkpoints: integrated source-file time -> curve time, and the reverse.
    KeyframeMap<TimeKey> sourceToCurve;
    KeyframeMap<TimeKey> curveToSource;
    // Real source span / integrated source span, so that the integration ends exactly at sourceEnd.
    ValueKey sourceScale{1.0};
};
