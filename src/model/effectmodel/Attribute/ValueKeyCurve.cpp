/*
 * Adds, removes and drags the key points and handles of a Bezier curve of value over time, keeping
 * handles within their own segment. AddKeyPoint and MoveEditPoint file a point through
 * InsertKeyPoint, which refits the handles facing it, while EraseKeyPoint takes one out. These
 * helpers leave the segments stale, so the public edits finish with RebuildCurves. MoveEditPoint
 * works on the edit state of the base class (editKeyPoint, editControl and the slope flags) and
 * needs an edit in progress. Key points of curve type 2 have their handles recomputed whenever a
 * neighbour changes.
 */
#include "src/model/effectmodel/Attribute/ValueKeyCurve.h"

#include <cmath>

#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/Line2D.h"

namespace {

const PairF kNoScale(1.0, 1.0);

bool IsFinite(const PairF& value) {
    return std::isfinite(value.x.value) && std::isfinite(value.y.value);
}

// Moves the control to where the segment from its key point crosses the vertical line x = bound.
void ClipControl(const AttributeCurve::PointPtr& key, const AttributeCurve::PointPtr& control,
                 const ValueKey& bound) {
    if (!control || !control->IsValid()) return;
    const Line2D handle(key->GetPos(), control->GetPos(), true);
    // Cutting along the handle keeps its direction, whereas clamping x alone would change its
    // slope. Without a crossing the control stays where it is.
    if (auto crossing = handle.Intersection(Line2D(bound, true), true)) control->SetPos(*crossing);
}

}  // namespace

ValueKeyCurve::ValueKeyCurve(const TimeKey& duration, const ValueKey& defaultValue)
    : IValueKeyCurve(duration, defaultValue), controlSpanRatio(0.99) {}

ValueKeyCurve::~ValueKeyCurve() = default;

std::unique_ptr<AttributeCurve> ValueKeyCurve::Clone() const {
    auto copy = std::make_unique<ValueKeyCurve>(duration, defaultPosition.y);
    copy->CopyFrom(*this);
    return copy;
}

bool ValueKeyCurve::CopyFrom(const AttributeCurve& other) {
    // Tested before anything is copied, so a refused source leaves this curve untouched. The ratio
    // is taken over only from a ValueKeyCurve; with another value curve this one keeps its own.
    if (dynamic_cast<const IValueKeyCurve*>(&other) == nullptr) return false;
    AttributeCurve::CopyFrom(other);
    if (auto* values = dynamic_cast<const ValueKeyCurve*>(&other))
        controlSpanRatio = values->controlSpanRatio;
    return true;
}

// Only value.y is compared; value.x plays no part. Key points are walked in map order, so a skip
// of 2 starts testing at the third, and a difference equal to the tolerance does not match.
AttributeCurve::PointPtr ValueKeyCurve::FindKeyPointNear(const PairF& value, const ValueKey& tolerance,
                                                         int skip) {
    int walked = 0;
    for (auto& [key, point] : keyPoints) {
        if (walked++ < skip) continue;
        if ((point->GetPosY() - value.y).Abs() < tolerance) return point;
    }
    return nullptr;
}

AttributeCurve::PointPtr ValueKeyCurve::AddKeyPoint(const TimeKey& time, PairF& value, int mode) {
    // A NaN time passes both range comparisons, so it needs the separate isfinite test.
    if (time < TimeKey(0.0) || time > duration || !IsFinite(value) || !std::isfinite(time.value))
        return nullptr;
    // The caller's value is changed too: its x becomes the time of the key point.
    value.x = time;
    // A time that already has a key point changes that point through a complete edit instead of
    // filing a second one, and the existing point is returned.
    if (PointPtr existing = GetKeyPointAt(time)) {
        BeginEdit(existing, false);
        MoveEditPoint(value, mode);
        EndEdit(true);
        return existing;
    }
    auto point = std::make_shared<BezierPoint>(value.x, value.y, TimeKey(-1.0));
    InsertKeyPoint(point, false);
    RebuildCurves();
    return point;
}

// With keepControls the point's own handles are refitted to its new neighbours, as after a drag.
// Without it, as for a new point, the curve type is inherited from the previous key point, or else
// from the next, and the handles are smoothed. The caller must call RebuildCurves afterwards.
void ValueKeyCurve::InsertKeyPoint(const PointPtr& point, bool keepControls) {
    // The point has to be filed first, because its neighbours are looked up from its place in the
    // map.
    File(point, point->GetTime());
    const Neighbours found = GetKeyPointNeighbours(point);
    const PointPtr& a = found.previous;
    const PointPtr& b = found.next;
    if (a) FitControl(a->GetNextControl(), point->GetPos() - a->GetPos());
    if (b) FitControl(b->GetPrevControl(), point->GetPos() - b->GetPos());
    if (keepControls) {
        if (a) FitControl(point->GetPrevControl(), a->GetPos() - point->GetPos());
        if (b) FitControl(point->GetNextControl(), b->GetPos() - point->GetPos());
    } else {
        if (a) {
            point->SetCurveType(a->GetCurveType());
        } else if (b) {
            point->SetCurveType(b->GetCurveType());
        }
        AutoSmoothKeyPoint(point, a, b);
    }
    if (point->GetCurveType() == 2) AutoSmoothKeyPoint(point, a, b);
    // The handles of a type 2 neighbour depend on the key points around it, so they are recomputed
    // after the plain fit above.
    if (a && a->GetCurveType() == 2) AutoSmoothKeyPoint(a);
    if (b && b->GetCurveType() == 2) AutoSmoothKeyPoint(b);
}

// chord runs from the control's key point to the neighbour on that side, so its x is positive for
// a next control and negative for a previous one. A handle of length 10 with a reference x of 100
// and a chord x of 50 becomes 10 * 50 / 100 = 5 long.
void ValueKeyCurve::FitControl(const PointPtr& control, const PairF& chord) {
    const PointPtr key = control->GetParent();
    ValueKey length;
    ValueKey angle;
    bool scaled = false;
    if (control->IsValid() && control->HasRefPos()) {
        // Keep the handle's direction and scale it with the change of the horizontal distance.
        length = PointDistance(key->GetPos(), control->GetPos()) * chord.x / control->GetRefPos().x;
        angle = VectorAngle(key->GetPos(), control->GetPos(), kNoScale);
        // A length that is not finite, as a zero reference distance can give, falls through to the
        // default handle.
        scaled = std::isfinite(length.value);
    }
    if (!scaled) {
        // The default handle is horizontal and a sixth of the distance long. For a key point at x
        // = 100, a chord x of 60 puts the control at 110 and one of -60 puts it at 90.
        length = chord.x.Abs() / 6.0;
        angle = chord.x > ValueKey(0.0) ? 0.0 : kPi;
    }
    control->SetPos(PointAtAngle(key->GetPos(), angle, length));
}

// Clips the four handles of the two segments that meet at self. With a ratio of 0.99, self at x =
// 100 and previous at 0, self's handle may reach back to 1 and previous's handle forward to 99.
void ValueKeyCurve::LimitControls(const PointPtr& self, const PointPtr& previous, const PointPtr& next) {
    const ValueKey r = controlSpanRatio;
    const ValueKey x = self->GetPosX();
    if (previous) {
        const ValueKey px = previous->GetPosX();
        ClipControl(self, self->GetPrevControl(), x - (x - px) * r);
        ClipControl(previous, previous->GetNextControl(), px + (x - px) * r);
    }
    if (next) {
        const ValueKey nx = next->GetPosX();
        ClipControl(self, self->GetNextControl(), x + (nx - x) * r);
        ClipControl(next, next->GetPrevControl(), nx - (nx - x) * r);
    }
}

// The point must be filed under its current time. RebuildCurves is left to the caller, since a
// drag erases and then inserts before rebuilding once.
void ValueKeyCurve::EraseKeyPoint(const PointPtr& point) {
    const Neighbours found = GetKeyPointNeighbours(point);
    // The parameter may refer to the map's own entry, as it does when called from RemoveKeyPoint,
    // so it must not be used after this line. For the same reason the neighbours are fetched
    // before it.
    keyPoints.Erase(keyPoints.find(point->GetTime()));
    if (found.previous && found.previous->GetCurveType() == 2) AutoSmoothKeyPoint(found.previous);
    if (found.next && found.next->GetCurveType() == 2) AutoSmoothKeyPoint(found.next);
}

bool ValueKeyCurve::RemoveKeyPoint(const PointPtr& point) {
    auto it = FindKeyPoint(point);
    if (it == keyPoints.end()) return false;
    EraseKeyPoint(it->second);
    RebuildCurves();
    return true;
}

// Handles three cases: dragging a handle, moving the key point in time, and changing only its
// value. The caller's position is adjusted in place to the limits applied, and the moved control
// or key point is returned.
AttributeCurve::PointPtr ValueKeyCurve::MoveEditPoint(PairF& position, int mode) {
    if (!editKeyPoint || !IsFinite(position)) return nullptr;
    const PointPtr key = editKeyPoint;
    if (position.x < ValueKey(0.0)) position.x = 0.0;
    if (position.x > duration) position.x = duration;
    // In the slope modes position.y arrives as a slope and is turned into a value on the line
    // through the key point. With the key point at (100, 5) and slope 2, x = 110 gives 25, and x =
    // 90 on the previous side gives -15. The x must already be clamped to the curve's duration.
    if (nextControlBySlope) {
        position.y = position.y * (position.x - key->GetPosX()) + key->GetPosY();
    } else if (prevControlBySlope) {
        position.y = key->GetPosY() - position.y * (key->GetPosX() - position.x);
    }
    const PointPtr target = editControl ? editControl : editKeyPoint;
    const ValueKey dx = position.x - key->GetPosX();
    const ValueKey dy = position.y - key->GetPosY();
    if (dx == ValueKey(0.0) && dy == ValueKey(0.0)) return target;

    if (editControl) {
        const bool mirror = key->GetCurveType() != 0 && (mode & 1) != 0;
        const Neighbours found = GetKeyPointNeighbours(key);
        // A handle placed by hand ends automatic smoothing; left at type 2, the next smoothing
        // would overwrite it.
        if (key->GetCurveType() == 2) key->SetCurveType(1);
        const ValueKey kx = key->GetPosX();
        if (editControl == key->GetNextControl()) {
            if (position.x <= kx) position.x = kx;
            if (found.next) {
                // With the key point at 0, the next one at 200 and a ratio of 0.99, the handle
                // stops at 198.
                const ValueKey bound = kx + (found.next->GetPosX() - kx) * controlSpanRatio;
                if (position.x >= bound) position.x = bound;
            }
        } else {
            if (found.previous) {
                const ValueKey bound = kx - (kx - found.previous->GetPosX()) * controlSpanRatio;
                if (position.x <= bound) position.x = bound;
            }
            if (position.x >= kx) position.x = kx;
        }
        editControl->SetPos(position);
        if (mirror) AlignOppositeControl(editControl);
        // Runs after the mirroring, because the opposite handle has moved as well and may now
        // reach too far.
        LimitControls(key, found.previous, found.next);
    } else if (!(dx == ValueKey(0.0))) {
        // Every move of a drag starts from the positions saved when the edit began.
        RestoreEditReference();
        // Erased while it still has the time it is filed under, and before the search below, so
        // that the point does not collide with itself.
        EraseKeyPoint(key);
        const ValueKey from = key->GetPosX();
        // Stepping off one key point can land on another, so the test repeats, bounded by the
        // number of key points. A point dragged right from 100 onto one at 200 goes to 199.999;
        // dragged left from 300 it goes to 200.001.
        for (std::size_t guard = 0; guard <= keyPoints.size(); ++guard) {
            auto taken = keyPoints.find(TimeKey(position.x.value));
            if (taken == keyPoints.end()) break;
            const TimeKey exact = keyPoints.ExactTime(taken);
            if (position.x > from) {
                position.x = exact - TimeKey(0.001);
            } else if (position.x < from) {
                position.x = exact + TimeKey(0.001);
            } else {
                break;
            }
        }
        key->SetPos(position);
        // Keeping the controls preserves the point's curve type and rescales its handles instead
        // of inheriting from a neighbour.
        InsertKeyPoint(key, true);
    } else {
        // The time is unchanged, so the point stays filed under the same key and only type 2
        // handles need recomputing.
        key->SetPosY(position.y);
        const Neighbours found = GetKeyPointNeighbours(key);
        if (key->GetCurveType() == 2) AutoSmoothKeyPoint(key, found.previous, found.next);
        if (found.previous && found.previous->GetCurveType() == 2) AutoSmoothKeyPoint(found.previous);
        if (found.next && found.next->GetCurveType() == 2) AutoSmoothKeyPoint(found.next);
    }
    RebuildCurves();
    return editControl ? editControl : editKeyPoint;
}
