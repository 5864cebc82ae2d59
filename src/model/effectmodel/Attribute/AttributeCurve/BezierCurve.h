#pragma once
// One Bezier segment between two key points: linear, quadratic or cubic depending on which inner
// control points take part. The polynomial and its arc length are fixed when the segment is made;
// owners make a new segment after editing its points. Positions along the segment follow its arc at
// constant speed over the two key points' times (or follow x, for curves whose x is time).

#include <memory>
#include <utility>
#include <vector>

#include "src/model/effectmodel/Attribute/AttributeCurve/IBezierCurve.h"
#include "src/foundation/utils/Bezier.h"
#include "src/foundation/utils/ValueKey.h"

class BezierCurve : public IBezierCurve {
public:
    using Ptr = std::shared_ptr<BezierCurve>;

    // Logs "Wrong Bezier Data" and throws std::runtime_error("CHECK_FATAL") when the arc length is
    // not finite (an unset key point, or coordinates so large the length overflows).
    BezierCurve(PointPtr start, PointPtr end);
    ~BezierCurve() override;

    double ParameterAtTime(TimeKey& time) const override;
    PairF PointAt(double t) const override;
    PairF PointAtTime(const TimeKey& time) const override;
    std::vector<PointPtr> GetPoints() const override;
    std::vector<PairF> Sample(int count) const override;
    std::pair<PointPtr, PointPtr> GetEndPoints() const override { return {start, end}; }
    std::pair<PointPtr, PointPtr> GetControlPoints() const override;
    PairF SlopeAtTime(const TimeKey& time) const override;
    PairF SlopeAt(double t) const override;
    std::pair<PointPtr, PointPtr> GetControlSlopes() const override;

    PointPtr GetStart() const { return start; }
    PointPtr GetEnd() const { return end; }
    // Whether the start's next (end's previous) control shapes the segment. The strict form also
    // leaves out a control lying exactly on either key point.
    bool UsesStartControl(bool strict) const;
    bool UsesEndControl(bool strict) const;
    // The parameter at which x is reached (curves whose x is time); 100 when none lies in [0, 1].
    double ParameterForX(double x) const;
    // Inside the segment's times the point at the time; outside, the straight continuation along
    // the end tangent at the segment's average speed.
    PairF PointAtTimeExtended(const TimeKey& time) const;
    // A new key point at a time strictly inside the segment, with the controls of both halves set
    // so that the path keeps its shape; empty (and nothing changed) otherwise.
    PointPtr SplitAt(const TimeKey& time) const;
    // A key point at the time for cutting the curve, shaping the kept half (right or left) only.
    PointPtr SplitPointAt(const TimeKey& time, bool keepRight) const;
    ValueKey GetLength() const { return length; }

private:
    static PairF ToPair(const Bezier::Point& point);
    PointPtr MakeSplitPoint(const Bezier::Point& point, const TimeKey& time) const;

    PointPtr start;
    PointPtr end;
    Bezier::Curve::Ptr curve;
    ValueKey length;
};
