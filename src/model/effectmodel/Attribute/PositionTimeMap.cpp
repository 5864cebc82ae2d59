/*
 * Keeps the time side of a motion path and passes its edits on to the owning curve. Each editing
 * method asks MirrorTarget for a partner, repeats the edit there under the partner's flag, then
 * applies it to itself through the base class. There is no partner while the owner is the caller,
 * after the owner is gone, or in a clone.
 */
#include "src/model/effectmodel/Attribute/PositionTimeMap.h"

#include <cmath>

#include "src/model/effectmodel/Attribute/PositionCurve.h"
#include "src/model/effectmodel/Attribute/SyncScope.h"

PositionTimeMap::PositionTimeMap(std::weak_ptr<void> owner, const TimeKey& duration)
    : ValueKeyCurve(duration, 1.0), owner(std::move(owner)) {}

PositionTimeMap::~PositionTimeMap() = default;

PositionCurve* PositionTimeMap::Owner() const {
    // The cast from void holds only if the pointer was made from an OwnerLink. The result is a raw
    // pointer and does not keep the curve alive.
    auto alive = std::static_pointer_cast<PositionCurve::OwnerLink>(owner.lock());
    return alive ? alive->curve : nullptr;
}

PositionCurve* PositionTimeMap::MirrorTarget() const {
    return syncing ? nullptr : Owner();
}

std::unique_ptr<AttributeCurve> PositionTimeMap::Clone() const {
    // The empty owner makes the clone independent: edits to it reach no path.
    auto copy = std::make_unique<PositionTimeMap>(std::weak_ptr<void>(), duration);
    copy->CopyFrom(*this);
    return copy;
}

bool PositionTimeMap::CopyFrom(const AttributeCurve& other) {
    if (dynamic_cast<const PositionTimeMap*>(&other) == nullptr) return false;
    return ValueKeyCurve::CopyFrom(other);
}

AttributeCurve::PointPtr PositionTimeMap::AddKeyPoint(const TimeKey& time, PairF& value, int mode) {
    if (!std::isfinite(value.x.value) || !std::isfinite(value.y.value) || !std::isfinite(time.value))
        return nullptr;
    if (PositionCurve* partner = MirrorTarget()) {
        SyncScope scope(partner->syncing);
        // The path receives the time alone; the value belongs to this map.
        partner->AddKeyPointAt(time);
    }
    // The base class takes the value by reference, so a copy keeps the caller's pair unchanged.
    PairF copy = value;
    return ValueKeyCurve::AddKeyPoint(TimeKey(time), copy, mode);
}

AttributeCurve::PointPtr PositionTimeMap::AddKeyPointAt(const TimeKey& time) {
    if (!std::isfinite(time.value)) return nullptr;
    if (PositionCurve* partner = MirrorTarget()) {
        SyncScope scope(partner->syncing);
        partner->AddKeyPointAt(time);
    }
    return AttributeCurve::AddKeyPointAt(time);
}

bool PositionTimeMap::RemoveKeyPoint(const PointPtr& point) {
    PositionCurve* partner = MirrorTarget();
    if (partner && point) {
        // The two curves hold different point objects, so the counterpart is found by time.
        if (PointPtr mapped = partner->GetKeyPointAt(point->GetTime())) {
            SyncScope scope(partner->syncing);
            partner->RemoveKeyPoint(mapped);
        }
    }
    return ValueKeyCurve::RemoveKeyPoint(point);
}

bool PositionTimeMap::BeginEdit(const PointPtr& point, bool bySlope) {
    if (point && !point->GetParent()) {
        if (FindKeyPoint(point) == keyPoints.end()) return false;
        if (PositionCurve* partner = MirrorTarget()) {
            if (PointPtr mapped = partner->GetKeyPointAt(point->GetTime())) {
                SyncScope scope(partner->syncing);
                // The path has no slope form, so it is always selected by position, whatever
                // bySlope says here.
                partner->BeginEdit(mapped, false);
            }
        }
    }
    return AttributeCurve::BeginEdit(point, bySlope);
}

AttributeCurve::PointPtr PositionTimeMap::MoveEditPoint(PairF& position, int mode) {
    if (!std::isfinite(position.x.value) || !std::isfinite(position.y.value)) return nullptr;
    if (PositionCurve* partner = MirrorTarget()) {
        SyncScope scope(partner->syncing);
        // Here x is the time, so a move to (2.0, 0.7) takes the path's key point under edit to 2.0
        // and the 0.7 stays in this map.
        partner->MoveEditPointX(position.x, 0);
    }
    PairF copy = position;
    return ValueKeyCurve::MoveEditPoint(copy, mode);
}

bool PositionTimeMap::EndEdit(bool commit) {
    // Ends the path's edit as well, so neither curve keeps a selection the other has dropped.
    if (PositionCurve* partner = MirrorTarget()) {
        SyncScope scope(partner->syncing);
        partner->EndEdit(commit);
    }
    return AttributeCurve::EndEdit(commit);
}
