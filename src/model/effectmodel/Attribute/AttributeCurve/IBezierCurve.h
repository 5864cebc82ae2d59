#pragma once
// The read interface of one Bezier segment between two key points: where the curve is at a time or
// a parameter, its slopes and the points that shape it.

#include <memory>
#include <utility>
#include <vector>

#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/TimeKey.h"

class BezierPoint;

class IBezierCurve {
public:
    using PointPtr = std::shared_ptr<BezierPoint>;

    virtual ~IBezierCurve();

    // The curve parameter for a time; the time is clamped in place into the segment's times.
    virtual double ParameterAtTime(TimeKey& time) const = 0;
    virtual PairF PointAt(double t) const = 0;
    virtual PairF PointAtTime(const TimeKey& time) const = 0;
    virtual std::vector<PointPtr> GetPoints() const = 0;
    virtual std::vector<PairF> Sample(int count) const = 0;
    virtual std::pair<PointPtr, PointPtr> GetEndPoints() const = 0;
    virtual std::pair<PointPtr, PointPtr> GetControlPoints() const = 0;
    virtual PairF SlopeAtTime(const TimeKey& time) const = 0;
    virtual PairF SlopeAt(double t) const = 0;
    virtual std::pair<PointPtr, PointPtr> GetControlSlopes() const = 0;
};
