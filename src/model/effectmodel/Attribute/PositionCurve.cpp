/*
 * Edits a motion path and keeps the owned time map in step with it. A change that concerns time
 * goes to the map first, under a SyncScope on the map's flag, and is then applied here; when the
 * map is the caller it has set this curve's own flag, and the forwarding is skipped. Changes of
 * position alone stay in this curve. An edit runs from BeginEdit through the move methods to
 * EndEdit, and key points of type 2 get their handles recomputed whenever they or a neighbour
 * move.
 */
#include "src/model/effectmodel/Attribute/PositionCurve.h"

#include <cmath>

#include "src/model/effectmodel/Attribute/PositionTimeMap.h"
#include "src/model/effectmodel/Attribute/SyncScope.h"
#include "src/foundation/utils/Geometry.h"

namespace {

const PairF kNoScale(1.0, 1.0);

bool IsFinite(const PairF& value) {
    return std::isfinite(value.x.value) && std::isfinite(value.y.value);
}


}  // namespace

// The link is declared before the map, so it already exists when the map takes its weak pointer;
// swapping the two fields would hand over an empty one.
PositionCurve::PositionCurve(const TimeKey& duration)
    : IPositionCurve(duration),
      link(std::make_shared<OwnerLink>(OwnerLink{this})),
      timeMap(std::make_shared<PositionTimeMap>(std::weak_ptr<void>(link), duration)) {}

PositionCurve::~PositionCurve() {
    // The map may outlive this curve in someone's hands; from now on it mirrors nothing.
    link.reset();
    timeMap.reset();
}

// The copy builds its own link and map, so its map mirrors to the copy and not to this curve.
std::unique_ptr<AttributeCurve> PositionCurve::Clone() const {
    auto copy = std::make_unique<PositionCurve>(duration);
    copy->CopyFrom(*this);
    return copy;
}

bool PositionCurve::CopyFrom(const AttributeCurve& other) {
    auto* position = dynamic_cast<const PositionCurve*>(&other);
    if (position == nullptr) return false;
    if (position == this) return true;
    AttributeCurve::CopyFrom(other);
    // The map's contents are replaced but the map object stays, so pointers handed out by
    // GetTimeMap remain valid and its owner link is unchanged.
    timeMap->CopyFrom(*position->timeMap);
    return true;
}

AttributeCurve::PointPtr PositionCurve::FindKeyPointNear(const PairF& value, const ValueKey& tolerance,
                                                         int skip) {
    int walked = 0;
    for (auto it = keyPoints.keyframes.rbegin(); it != keyPoints.keyframes.rend(); ++it) {
        // Skip counts key points walked, not matches: with skip 1 the search starts at the second
        // to last key point.
        if (walked++ < skip) continue;
        const PairF at = it->second->GetPos();
        if ((at.x - value.x).Abs() < tolerance && (at.y - value.y).Abs() < tolerance) return it->second;
    }
    return nullptr;
}

AttributeCurve::PointPtr PositionCurve::AddKeyPoint(const TimeKey& time, PairF& value, int mode) {
    if (!IsFinite(value) || !std::isfinite(time.value)) return nullptr;
    if (!syncing) {
        // While the map's flag is held its MirrorTarget is null, so the add does not come back
        // here.
        SyncScope scope(timeMap->syncing);
        // Time is paired with itself, so the new map point holds the path time as its value.
        PairF identity(time, time);
        timeMap->AddKeyPoint(time, identity, 0);
    }
    if (time < TimeKey(0.0) || time > duration) return nullptr;
    if (PointPtr existing = GetKeyPointAt(time)) {
        // A key point already at this time is moved through a whole edit, so its type is kept and
        // its smooth neighbours follow.
        BeginEdit(existing, false);
        MoveEditPoint(value, mode);
        EndEdit(true);
        return existing;
    }
    auto point = std::make_shared<BezierPoint>(value, time);
    File(point, time);
    RebuildCurves();
    return point;
}

AttributeCurve::PointPtr PositionCurve::AddKeyPointAt(const TimeKey& time) {
    if (!std::isfinite(time.value)) return nullptr;
    // Only the time is mirrored; the position is left for the base class to choose.
    if (!syncing) {
        SyncScope scope(timeMap->syncing);
        PairF identity(time, time);
        timeMap->AddKeyPoint(time, identity, 0);
    }
    return AttributeCurve::AddKeyPointAt(time);
}

bool PositionCurve::SetKeyPointCurveType(const PointPtr& point, int type) {
    const Neighbours found = GetKeyPointNeighbours(point);
    if (!found.point) return false;
    const PointPtr& self = found.point;
    const int old = self->GetCurveType();
    if (old == type) return false;
    self->SetCurveType(type);
    // Handles are computed when the point had none in use (old type 0) or is to be smooth (type
    // 2). Going from 2 to 1 leaves them where they are.
    if (old == 0 || type == 2) {
        AutoSmoothKeyPoint(self, found.previous, found.next);
        // Handles of typed neighbours are aimed straight at this point, at a sixth of the distance.
        for (const PointPtr& neighbour : {found.previous, found.next}) {
            if (!neighbour || neighbour->GetCurveType() == 0) continue;
            const PointPtr handle =
                neighbour == found.previous ? neighbour->GetNextControl() : neighbour->GetPrevControl();
            // Two key points 0.6 apart give a handle 0.1 from the neighbour.
            handle->SetPos(PointAtAngle(neighbour->GetPos(),
                                        VectorAngle(neighbour->GetPos(), self->GetPos(), kNoScale),
                                        PointDistance(neighbour->GetPos(), self->GetPos()) / 6.0));
        }
        // This follows the straight aiming above so that neighbours of type 2 end with smoothed
        // handles, while those of type 1 keep the straight ones.
        if (found.previous && found.previous->GetCurveType() == 2) AutoSmoothKeyPoint(found.previous);
        if (found.next && found.next->GetCurveType() == 2) AutoSmoothKeyPoint(found.next);
    }
    RebuildCurves();
    return true;
}

bool PositionCurve::RemoveKeyPoint(const PointPtr& point) {
    if (!syncing && point) {
        if (PointPtr mapped = timeMap->GetKeyPointAt(point->GetTime())) {
            SyncScope scope(timeMap->syncing);
            timeMap->RemoveKeyPoint(mapped);
        }
    }
    auto it = FindKeyPoint(point);
    if (it == keyPoints.end()) return false;
    // Neighbours are collected before the erase, since afterwards the iterator is invalid and the
    // point has no place in the order.
    const Neighbours found = GetKeyPointNeighbours(it->second);
    keyPoints.Erase(it);
    if (found.previous && found.previous->GetCurveType() == 2) AutoSmoothKeyPoint(found.previous);
    if (found.next && found.next->GetCurveType() == 2) AutoSmoothKeyPoint(found.next);
    RebuildCurves();
    return true;
}

bool PositionCurve::BeginEdit(const PointPtr& point, bool bySlope) {
    if (bySlope || !point) return false;
    // Only a point without a parent is a key point with a counterpart in the map; a handle goes
    // straight to the base class.
    if (!point->GetParent()) {
        if (FindKeyPoint(point) == keyPoints.end()) return false;
        if (!syncing) {
            if (PointPtr mapped = timeMap->GetKeyPointAt(point->GetTime())) {
                SyncScope scope(timeMap->syncing);
                timeMap->BeginEdit(mapped, false);
            }
        }
    }
    return AttributeCurve::BeginEdit(point, false);
}

AttributeCurve::PointPtr PositionCurve::MoveEditPoint(PairF& position, int mode) {
    if (!editKeyPoint || !IsFinite(position)) return nullptr;
    const PointPtr key = editKeyPoint;
    if (!editControl) {
        const Neighbours found = GetKeyPointNeighbours(key);
        key->SetPos(position);
        if (key->GetCurveType() == 2) AutoSmoothKeyPoint(key, found.previous, found.next);
        if (found.previous && found.previous->GetCurveType() == 2) AutoSmoothKeyPoint(found.previous);
        if (found.next && found.next->GetCurveType() == 2) AutoSmoothKeyPoint(found.next);
    } else {
        // Bit 0 of the mode asks for the opposite handle to follow: modes 1 and 3 align it, mode 2
        // does not.
        const bool mirror = key->GetCurveType() != 0 && (mode & 1) != 0;
        editControl->SetPos(position);
        // A smooth key point drops to type 1 once a handle is moved by hand, otherwise the next
        // smoothing would overwrite that handle.
        if (key->GetCurveType() == 2) key->SetCurveType(1);
        if (mirror) AlignOppositeControl(editControl);
    }
    RebuildCurves();
    return editControl ? editControl : editKeyPoint;
}

AttributeCurve::PointPtr PositionCurve::MoveEditPointX(const ValueKey& time, int /*mode*/) {
    if (!std::isfinite(time.value)) return nullptr;
    if (!syncing) {
        SyncScope scope(timeMap->syncing);
        timeMap->MoveEditPointX(time, 0);
    }
    if (!editKeyPoint) return nullptr;
    const PointPtr key = editKeyPoint;
    const TimeKey from = key->GetTime();
    // The store files key points by time, so the point is taken out before its time changes; the
    // local pointer keeps it alive meanwhile.
    RemoveKeyPoint(key);
    TimeKey target = time;
    // Looks for a free slot by stepping back towards the start: moving from 1.0 to an occupied 2.0
    // tries 1.999 next. With n other key points the loop makes at most n + 1 passes.
    for (std::size_t guard = 0; guard <= keyPoints.size(); ++guard) {
        auto taken = keyPoints.find(target);
        if (taken == keyPoints.end()) break;
        const TimeKey exact = keyPoints.ExactTime(taken);
        if (target > from) {
            target = exact - TimeKey(0.001);
        } else if (target < from) {
            target = exact + TimeKey(0.001);
        } else {
            break;
        }
    }
    key->SetTime(target);
    File(key, target);
    // These are the neighbours at the new time; those at the old time were smoothed by
    // RemoveKeyPoint.
    const Neighbours found = GetKeyPointNeighbours(key);
    if (key->GetCurveType() == 2) AutoSmoothKeyPoint(key, found.previous, found.next);
    if (found.previous && found.previous->GetCurveType() == 2) AutoSmoothKeyPoint(found.previous);
    if (found.next && found.next->GetCurveType() == 2) AutoSmoothKeyPoint(found.next);
    return key;
}

bool PositionCurve::EndEdit(bool commit) {
    // The map's edit ends with the same commit flag, before this curve's own.
    if (!syncing) {
        SyncScope scope(timeMap->syncing);
        timeMap->EndEdit(commit);
    }
    return AttributeCurve::EndEdit(commit);
}

bool PositionCurve::OffsetValues(const PairF& delta) {
    // Shifting positions leaves every time as it was, so the map is not told.
    if (keyPoints.empty() || !IsFinite(delta)) return false;
    for (auto& [key, point] : keyPoints) point->SetPos(point->GetPos() + delta);
    RebuildCurves();
    return true;
}
