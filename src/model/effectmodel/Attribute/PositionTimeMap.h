#pragma once
// The time map of one position curve: a value curve whose key points stand at the position curve's
// key times, the identity from time to time when fresh (1 while empty). It holds its owner weakly:
// once the position curve is gone (or for a cloned map) its changes are not mirrored anywhere.

#include <memory>

#include "src/model/effectmodel/Attribute/ValueKeyCurve.h"

class PositionCurve;

class PositionTimeMap : public ValueKeyCurve {
public:
    // `owner` is the position curve's link; empty for a map of no curve.
    PositionTimeMap(std::weak_ptr<void> owner, const TimeKey& duration);
    ~PositionTimeMap() override;

    std::unique_ptr<AttributeCurve> Clone() const override;
    // Accepts only a time map.
    bool CopyFrom(const AttributeCurve& other) override;
    PointPtr AddKeyPoint(const TimeKey& time, PairF& value, int mode) override;
    PointPtr AddKeyPointAt(const TimeKey& time) override;
    bool RemoveKeyPoint(const PointPtr& point) override;
    bool BeginEdit(const PointPtr& point, bool bySlope) override;
    PointPtr MoveEditPoint(PairF& position, int mode) override;
    bool EndEdit(bool commit) override;

    bool HasOwner() const { return Owner() != nullptr; }

private:
    friend class PositionCurve;
    // The owner to mirror a change on: none while the owner itself is mirroring, or once it is gone.
    PositionCurve* Owner() const;
    PositionCurve* MirrorTarget() const;

    std::weak_ptr<void> owner;
    bool syncing = false;
};
