/*
 * Evaluates and splits one Bezier segment built from two key points and up to two of their
 * handles. The constructor fixes the polynomial and its arc length; time queries go through
 * ParameterAtTime to a curve parameter, and the polynomial is evaluated there. The key points stay
 * shared and are read afresh for their times and handles, so moving one leaves the stored
 * polynomial and length as they were. Splitting writes to those shared points although the methods
 * are const, after which this segment still describes the old path.
 */
#include "src/model/effectmodel/Attribute/AttributeCurve/BezierCurve.h"

#include <cmath>

#include "src/model/effectmodel/Attribute/AttributeCurve/BezierPoint.h"
#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/Logging.h"

namespace {

Bezier::Point ToPoint(const PairF& pair) {
    return Bezier::Point(pair.x.value, pair.y.value);
}

// The inner control points of a split half, without its two ends.
Bezier::PointList Inner(const Bezier::Curve& half) {
    Bezier::PointList points = half.ControlPoints();
    if (points.size() <= 2) return {};
    return Bezier::PointList(points.begin() + 1, points.end() - 1);
}

}  // namespace

// The parameters are already moved from when the body runs, so it must go through this->start and
// this->end. Only controls passing the strict test enter the polygon: with the start's control
// lying on the start and the end's control elsewhere, three points remain and the segment is
// quadratic.
BezierCurve::BezierCurve(PointPtr start, PointPtr end) : start(std::move(start)), end(std::move(end)) {
    Bezier::PointList polygon{ToPoint(this->start->GetPos())};
    if (UsesStartControl(true)) polygon.push_back(ToPoint(this->start->GetNextControl()->GetPos()));
    if (UsesEndControl(true)) polygon.push_back(ToPoint(this->end->GetPrevControl()->GetPos()));
    polygon.push_back(ToPoint(this->end->GetPos()));
    auto made = std::make_shared<Bezier::Curve>(polygon);
    const double arc = made->LengthTo(1.0);
    CHECK_FATAL(std::isfinite(arc), "Wrong Bezier Data");
    curve = made;
    length = arc;
}

BezierCurve::~BezierCurve() = default;

PairF BezierCurve::ToPair(const Bezier::Point& point) {
    return PairF(point.x(), point.y());
}

// Curve type 0 on the key point switches its handle off even when the handle has a position. The
// strict form decides the polygon's degree; the loose form decides which points are listed and
// which handles a split writes.
bool BezierCurve::UsesStartControl(bool strict) const {
    const auto& control = start->GetNextControl();
    if (start->GetCurveType() == 0 || !control || !control->IsValid()) return false;
    if (!strict) return true;
    const PairF at = control->GetPos();
    return !(at == start->GetPos()) && !(at == end->GetPos());
}

bool BezierCurve::UsesEndControl(bool strict) const {
    const auto& control = end->GetPrevControl();
    if (end->GetCurveType() == 0 || !control || !control->IsValid()) return false;
    if (!strict) return true;
    const PairF at = control->GetPos();
    return !(at == end->GetPos()) && !(at == start->GetPos());
}

// Turns the time into a share of the arc length, then looks up the parameter at that length; equal
// parameter steps alone would not give constant speed. With times 100 to 300, length 80 and time
// 150, the arc is 50 / 200 * 80 = 20. If either key point uses x as time, the parameter is solved
// from x instead.
double BezierCurve::ParameterAtTime(TimeKey& time) const {
    const TimeKey t0 = start->GetTime();
    const TimeKey t1 = end->GetTime();
    if (time < t0) time = t0;
    if (time > t1) time = t1;
    if (start->UsesPosXAsTime() || end->UsesPosXAsTime()) return ParameterForX(time.value);
    // Two key points at one time leave no span to map; the segment then stands at its start.
    if (t1 == t0) return 0.0;
    const ValueKey arc = (time - t0) / (t1 - t0) * length;
    // Both ends are answered without a search; a segment of zero length also leaves here.
    if (arc <= ValueKey(0.0)) return 0.0;
    if (arc >= length) return 1.0;
    return curve->ParameterAfterLength(0.0, arc.value, 0.001, 15);
}

PairF BezierCurve::PointAt(double t) const {
    return ToPair(curve->ValueAt(t));
}

PairF BezierCurve::PointAtTime(const TimeKey& time) const {
    // ParameterAtTime clamps its argument in place, so it is given a copy.
    TimeKey copy = time;
    return PointAt(ParameterAtTime(copy));
}

// Lists two to four points in path order. ParameterForX picks its solver by the size and reads the
// inner points by index, so it depends on this order.
std::vector<IBezierCurve::PointPtr> BezierCurve::GetPoints() const {
    std::vector<PointPtr> points{start};
    if (UsesStartControl(false)) points.push_back(start->GetNextControl());
    if (UsesEndControl(false)) points.push_back(end->GetPrevControl());
    points.push_back(end);
    return points;
}

std::vector<PairF> BezierCurve::Sample(int count) const {
    std::vector<PairF> samples;
    if (count < 0) return samples;
    // A count of 0 gives the start point alone rather than evaluating 0/0.
    if (count == 0) return {PointAt(0.0)};
    // The count is of intervals, so 4 gives five points at t = 0, 0.25, 0.5, 0.75 and 1. The steps
    // are equal in the parameter, not in arc length.
    for (int i = 0; i <= count; ++i) samples.push_back(PointAt(static_cast<double>(i) / count));
    return samples;
}

std::pair<IBezierCurve::PointPtr, IBezierCurve::PointPtr> BezierCurve::GetControlPoints() const {
    return {UsesStartControl(false) ? start->GetNextControl() : nullptr,
            UsesEndControl(false) ? end->GetPrevControl() : nullptr};
}

// The x of the result is the time as asked for, not the clamped one; SlopeAt reports the curve's
// own x instead.
PairF BezierCurve::SlopeAtTime(const TimeKey& time) const {
    TimeKey copy = time;
    const Bezier::Point tangent = curve->TangentAt(ParameterAtTime(copy));
    return PairF(time.value, tangent.y() / tangent.x());
}

PairF BezierCurve::SlopeAt(double t) const {
    const Bezier::Point tangent = curve->TangentAt(t);
    return PairF(curve->ValueAt(t).x(), tangent.y() / tangent.x());
}

std::pair<IBezierCurve::PointPtr, IBezierCurve::PointPtr> BezierCurve::GetControlSlopes() const {
    return {UsesStartControl(false) ? start->GetSlopeToNext() : nullptr,
            UsesEndControl(false) ? end->GetSlopeFromPrev() : nullptr};
}

double BezierCurve::ParameterForX(double x) const {
    const std::vector<PointPtr> points = GetPoints();
    constexpr double kEpsilon = 0.001;
    const double x0 = start->GetPosX().value;
    const double x3 = end->GetPosX().value;
    if (points.size() == 2) return FindLinearBezierT(x0, x3, x, kEpsilon);
    // With three points, the middle one is whichever of the two controls takes part.
    if (points.size() == 3) return FindQuadraticBezierT(x0, points[1]->GetPosX().value, x3, x, kEpsilon);
    return FindCubicBezierT(x0, points[1]->GetPosX().value, points[2]->GetPosX().value, x3, x, kEpsilon);
}

PairF BezierCurve::PointAtTimeExtended(const TimeKey& time) const {
    const TimeKey t0 = start->GetTime();
    const TimeKey t1 = end->GetTime();
    if (t0 <= time && time <= t1) return PointAtTime(time);
    const double span = (t1 - t0).value;
    PairF anchor;
    PairF direction;
    double distance = 0.0;
    if (time < t0) {
        anchor = start->GetPos();
        // The nearest inner point that takes part gives the tangent: the start's own control, else
        // the end's, else the far key point for a straight segment. The line from it through the
        // anchor leads out of the segment.
        direction = UsesStartControl(false) ? start->GetNextControl()->GetPos()
                    : UsesEndControl(false) ? end->GetPrevControl()->GetPos()
                                            : end->GetPos();
        // Average speed times the time outside: length 80 over a span of 200, asked 50 before the
        // start, gives 80 * 50 / 200 = 20.
        distance = length.value * (t0 - time).value / span;
    } else {
        anchor = end->GetPos();
        direction = UsesEndControl(false)     ? end->GetPrevControl()->GetPos()
                    : UsesStartControl(false) ? start->GetNextControl()->GetPos()
                                              : start->GetPos();
        distance = length.value * (time - t1).value / span;
    }
    // A segment without a time span has no speed to continue with; it stays at its end.
    if (!std::isfinite(distance)) distance = 0.0;
    const ValueKey angle = VectorAngle(direction, anchor, PairF(1.0, 1.0));
    return PointAtAngle(anchor, angle, distance);
}

// The -1 or 1 only selects the time axis in the BezierPoint constructor; SetTime then puts in the
// real time. On an x-as-time curve that moves the point to x = time, so it must come before the
// handles are set, or they would be dragged along.
IBezierCurve::PointPtr BezierCurve::MakeSplitPoint(const Bezier::Point& point, const TimeKey& time) const {
    auto made =
        std::make_shared<BezierPoint>(point.x(), point.y(), TimeKey(start->UsesPosXAsTime() ? -1.0 : 1.0));
    made->SetTime(time);
    return made;
}

// Both halves are computed from the stored polynomial before any handle is written, so the writes
// to start and end cannot affect the result.
IBezierCurve::PointPtr BezierCurve::SplitAt(const TimeKey& time) const {
    if (time <= start->GetTime() || time >= end->GetTime()) return nullptr;
    TimeKey copy = time;
    const auto [left, right] = curve->Split(ParameterAtTime(copy));
    PointPtr point = MakeSplitPoint(left->ControlPoints().back(), time);
    if (!UsesStartControl(false) && !UsesEndControl(false)) {
        point->SetCurveType(0);
        return point;
    }
    point->SetCurveType(1);
    // A quadratic half is raised to a cubic with the same path: each handle goes two thirds of
    // the way from its key point to the single inner point.
    auto raise = [](const PairF& from, const Bezier::Point& inner) {
        // From (0, 0) with the inner point at (3, 6), the handle lands at (2, 4).
        return from + (ToPair(inner) - from) * ValueKey(2.0 / 3.0);
    };
    const Bezier::PointList a = Inner(*left);
    if (a.size() == 1) {
        point->GetPrevControl()->SetPos(raise(point->GetPos(), a.front()));
        start->GetNextControl()->SetPos(raise(start->GetPos(), a.front()));
    } else if (!a.empty()) {
        point->GetPrevControl()->SetPos(ToPair(a.back()));
        start->GetNextControl()->SetPos(ToPair(a.front()));
    } else {
        // The half is straight although a handle takes part loosely, because the strict test left
        // it out of the polygon. Parking the handle on its key point keeps it out of the next
        // polygon too.
        start->GetNextControl()->SetPos(start->GetPos());
    }
    start->SetCurveType(1);
    const Bezier::PointList b = Inner(*right);
    if (b.size() == 1) {
        point->GetNextControl()->SetPos(raise(point->GetPos(), b.front()));
        end->GetPrevControl()->SetPos(raise(end->GetPos(), b.front()));
    } else if (!b.empty()) {
        point->GetNextControl()->SetPos(ToPair(b.front()));
        end->GetPrevControl()->SetPos(ToPair(b.back()));
    } else {
        end->GetPrevControl()->SetPos(end->GetPos());
    }
    end->SetCurveType(1);
    return point;
}

// Unlike SplitAt, it does not raise a quadratic half to a cubic: the single inner point goes to
// one handle and the other is not written. Only the key point at the kept end can change.
IBezierCurve::PointPtr BezierCurve::SplitPointAt(const TimeKey& time, bool keepRight) const {
    if (time <= start->GetTime() || time >= end->GetTime()) return nullptr;
    TimeKey copy = time;
    const auto halves = curve->Split(ParameterAtTime(copy));
    const Bezier::Curve& kept = keepRight ? *halves.second : *halves.first;
    const Bezier::PointList all = kept.ControlPoints();
    PointPtr point = MakeSplitPoint(keepRight ? all.front() : all.back(), time);
    const bool usesStart = UsesStartControl(false);
    const bool usesEnd = UsesEndControl(false);
    point->SetCurveType(usesStart || usesEnd ? 1 : 0);
    Bezier::PointList inner = Inner(kept);
    if (keepRight) {
        // The new point's handle is served first, and only if the start's control took part. With
        // an end control alone, the single inner point goes to the end's handle and the new
        // point's stays unset, so the half remains quadratic.
        if (!inner.empty() && usesStart) {
            point->GetNextControl()->SetPos(ToPair(inner.front()));
            inner.erase(inner.begin());
        }
        if (!inner.empty()) {
            end->GetPrevControl()->SetPos(ToPair(inner.front()));
            end->SetCurveType(1);
        }
    } else {
        if (!inner.empty() && usesEnd) {
            point->GetPrevControl()->SetPos(ToPair(inner.back()));
            inner.pop_back();
        }
        if (!inner.empty()) {
            start->GetNextControl()->SetPos(ToPair(inner.front()));
            start->SetCurveType(1);
        }
    }
    return point;
}
