/*
 * Converts between source file time and curve time within one segment between two speed points.
 * Init must run first: it builds the Bezier speed curve, sums speed over fixed steps, stores a
 * checkpoint at every tenth step and derives sourceScale, which fits the sum to the stored source
 * length. The two conversions start at a checkpoint and repeat the same steps, so they depend on
 * the step, curve and scale that Init left behind. Constant segments skip all this and are
 * converted linearly.
 */
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSegment.h"

#include <iterator>

#include "src/model/effectmodel/Attribute/AttributeCurve/BezierCurve.h"
#include "src/model/effectmodel/Attribute/AttributeCurve/BezierPoint.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/PairF.h"

namespace {

constexpr double kBaseStep = 100.0;
constexpr int kCheckpointEvery = 10;

// The checkpoint with the greatest key not above `time` (the first one when every key is above).
KeyframeMap<TimeKey>::const_iterator CheckpointAtOrBefore(const KeyframeMap<TimeKey>& map,
                                                          const TimeKey& time) {
    // An empty map gives end(), which the callers test before they use the result.
    auto position = map.upper_bound(time);
    if (position != map.begin()) --position;
    return position;
}

}  // namespace

void BlockCurveSegment::Init(const std::shared_ptr<BlockCurveSpeedPoint>& l,
                             const std::shared_ptr<BlockCurveSpeedPoint>& r, TimeKey& stepOut) {
    const TimeKey span = r->curveTime - l->curveTime;
    const TimeKey hundredth = span / ValueKey(100.0);
    // The larger value wins, which limits a segment to about a hundred steps: a span of 5000 gives
    // step 100, a span of 20000 gives step 200.
    stepOut = TimeKey(kBaseStep) > hundredth ? TimeKey(kBaseStep) : hundredth;
    step = stepOut;

    left = l;
    right = r;
    sourceStart = l->sourceFileTime;
    sourceEnd = r->sourceFileTime;
    speedStart = l->speedR;
    speedEnd = r->speedL;
    curveStart = l->curveTime;
    curveEnd = r->curveTime;
    sourceToCurve.clear();
    curveToSource.clear();
    sourceScale = 1.0;

    // Flat handles: the speed eases out of speedStart and into speedEnd. Both handles use the left
    // point's weight.
    const ValueKey handle = span * l->weight;
    auto start = std::make_shared<BezierPoint>(PairF(l->curveTime, l->speedR), TimeKey(-1.0));
    auto end = std::make_shared<BezierPoint>(PairF(r->curveTime, r->speedL), TimeKey(-1.0));
    start->SetCurveType(1);
    end->SetCurveType(1);
    start->GetNextControl()->SetPos(PairF(l->curveTime + handle, l->speedR));
    end->GetPrevControl()->SetPos(PairF(r->curveTime - handle, r->speedL));
    curve = std::make_shared<BezierCurve>(start, end);

    // Leaves both maps empty and sourceScale at 1, which the linear branches of the conversions
    // rely on.
    if (IsConstant()) return;

    TimeKey t = curveStart;
    TimeKey s = sourceStart;
    while (t < curveEnd) {
        const int k = ((t - curveStart) / step).ToInt();
        if (k % kCheckpointEvery == 0) {
            // The source times stored in both maps are the raw sums, before sourceScale is
            // applied.
            sourceToCurve.TryEmplace(s, t);
            curveToSource.TryEmplace(t, s);
        }
        const ValueKey v = SpeedAtCurveTime(t);
        CHECK_FATAL(v >= ValueKey(0.0), "Init:: speed < 0");
        // The last step is cut to what is left of the segment, so the sum covers exactly
        // curveStart to curveEnd.
        if (t + step >= curveEnd) {
            s = s + (curveEnd - t) * v;
            t = curveEnd;
            break;
        }
        t = t + step;
        s = s + step * v;
    }
    // If the stored source length is 1000 and the sum gives 800, the scale is 1.25.
    sourceScale = (sourceEnd - sourceStart) / (s - sourceStart);
}

ValueKey BlockCurveSegment::SpeedAtCurveTime(const TimeKey& time) const {
    // Speed is read on the step grid only, so it is constant within a step. Init and both
    // conversions must share this, or their sums would drift apart.
    const int k = ((time - curveStart) / step).ToInt();
    const TimeKey snapped = curveStart + ValueKey(static_cast<double>(k)) * step;
    const auto ends = curve->GetEndPoints();
    if (ends.second->GetPosX() < snapped) return ends.second->GetPosY();
    return curve->PointAtTime(snapped).y;
}

TimeKey BlockCurveSegment::SourceFileTimeToCurveTime(const TimeKey& time) const {
    // Undoes the scale to match the raw checkpoint keys: with scale 1.25, an offset of 500 becomes
    // 400.
    const TimeKey integrated = (time - sourceStart) / sourceScale + sourceStart;
    if (IsConstant()) {
        return TimeKey((integrated - sourceStart) / (sourceEnd - sourceStart) * (curveEnd - curveStart) +
                       curveStart);
    }
    if (integrated == sourceStart) return TimeKey(curveStart.value);
    if (integrated == sourceEnd) return TimeKey(curveEnd.value);
    const auto checkpoint = CheckpointAtOrBefore(sourceToCurve, integrated);
    if (checkpoint == sourceToCurve.end()) return TimeKey(curveStart.value);
    TimeKey s = sourceToCurve.ExactTime(checkpoint);
    TimeKey c = checkpoint->second;
    while (s < integrated) {
        const ValueKey v = SpeedAtCurveTime(c);
        if (s + step * v >= integrated) {
            // The speed cannot be 0 here, since s is below the target and this step reaches it.
            c = c + (integrated - s) / v;
            break;
        }
        c = c + step;
        s = s + step * v;
        // A speed of 0 never reaches the time; the segment's end is as far as it goes.
        if (c >= curveEnd) return TimeKey(curveEnd.value);
    }
    return TimeKey(c.value);
}

TimeKey BlockCurveSegment::CurveTimeToSourceFileTime(const TimeKey& time) const {
    if (IsConstant()) {
        return TimeKey((time - curveStart) / (curveEnd - curveStart) * (sourceEnd - sourceStart) +
                       sourceStart);
    }
    if (time == curveStart) return TimeKey(sourceStart.value);
    if (time == curveEnd) return TimeKey(sourceEnd.value);
    const auto checkpoint = CheckpointAtOrBefore(curveToSource, time);
    if (checkpoint == curveToSource.end()) return TimeKey(sourceStart.value);
    TimeKey c = curveToSource.ExactTime(checkpoint);
    TimeKey s = checkpoint->second;
    while (c < time) {
        const ValueKey v = SpeedAtCurveTime(c);
        // The last step counts only up to the requested time.
        if (c + step >= time) {
            s = s + (time - c) * v;
            break;
        }
        s = s + step * v;
        c = c + step;
    }
    // The walk adds raw sums, so the scale is applied once at the end: a raw offset of 400 with
    // scale 1.25 gives 500.
    return TimeKey((s - sourceStart) * sourceScale + sourceStart);
}
