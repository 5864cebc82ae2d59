#pragma once
// A 2-D motion path: each key point has a position and a time of its own; between two key points
// the position travels along the Bezier segment at constant speed along the arc. The curve owns a
// time map whose key points stand at the same times; adding, removing, selecting, moving in time
// and ending an edit on either curve is repeated on the other, once (never echoed back).

#include <memory>

#include "src/model/effectmodel/Attribute/IPositionCurve.h"

class PositionTimeMap;

class PositionCurve : public IPositionCurve {
public:
    explicit PositionCurve(const TimeKey& duration);
    ~PositionCurve() override;

    std::unique_ptr<AttributeCurve> Clone() const override;
    // Accepts only a position curve; copies its time map as well.
    bool CopyFrom(const AttributeCurve& other) override;
    // The latest key point within the tolerance on both axes, after passing over `skip` of them.
    PointPtr FindKeyPointNear(const PairF& value, const ValueKey& tolerance, int skip) override;
    PointPtr AddKeyPoint(const TimeKey& time, PairF& value, int mode) override;
    PointPtr AddKeyPointAt(const TimeKey& time) override;
    bool SetKeyPointCurveType(const PointPtr& point, int type) override;
    bool RemoveKeyPoint(const PointPtr& point) override;
    // A position curve has no slope form: bySlope answers false.
    bool BeginEdit(const PointPtr& point, bool bySlope) override;
    // Moves the key point under edit in time (not limited to the duration).
    PointPtr MoveEditPointX(const ValueKey& time, int mode) override;
    PointPtr MoveEditPoint(PairF& position, int mode) override;
    bool EndEdit(bool commit) override;
    bool OffsetValues(const PairF& delta) override;
    std::shared_ptr<PositionTimeMap> GetTimeMap() override { return timeMap; }

private:
    friend class PositionTimeMap;
    // What the time map holds of its owner: a link that dies with this curve.
    struct OwnerLink {
        PositionCurve* curve;
    };

    std::shared_ptr<OwnerLink> link;
    std::shared_ptr<PositionTimeMap> timeMap;
    bool syncing = false;
};
