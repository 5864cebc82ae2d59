#pragma once
// The speed curve of a timed block as other subsystems see it: whether it was edited, its base
// speed, and the position of a source-file time inside the curve's segments and back.

#include <memory>
#include <string>
#include <vector>

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSpeedPoint.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/FixSide.h"
#include "src/foundation/utils/PairF.h"

#include "src/model/effectmodel/Attribute/BlockAttribute/SpeedCSTime.h"
#include "src/foundation/utils/TimeKey.h"
#include "src/foundation/utils/ValueKey.h"

class CopyBlockAttributeCmd;

class IBlockCurveSpeed {
public:
    virtual ~IBlockCurveSpeed() = default;

    // Generic queries of the curve interface that a speed curve answers with nothing: 0, an empty
    // reference, false. They never change the curve.
    virtual int ZeroQuery() = 0;
    virtual std::shared_ptr<void> EmptyQuery() = 0;
    virtual bool TextQuery(std::string first, std::string second, const void* value, std::string third,
                           std::string fourth) = 0;

    // False only for an untouched curve: two default points on the edges of the played range and
    // base speed 1.
    virtual bool IsModified() = 0;
    virtual ValueKey GetBaseSpeed() = 0;
    virtual SpeedCSTime ConvertToSpeedCSTime(const TimeKey& sourceFileTime) = 0;
    virtual TimeKey ConvertToSourceFileTime(const SpeedCSTime& position) = 0;
    // Constant speed 1 over the played source range as one undoable "Speed Change" edit of the
    // owning block; empty when the curve is already that or the played range is empty.
    virtual std::shared_ptr<CopyBlockAttributeCmd> Reset() = 0;

    // Point edits, each one undoable "Speed Change" of the owning block.
    virtual std::shared_ptr<CopyBlockAttributeCmd> SetBaseSpeed(const ValueKey& speed) = 0;
    virtual bool CanAddPoint(const TimeKey& sourceFileTime, bool stuck) const = 0;
    virtual std::shared_ptr<CopyBlockAttributeCmd> AddPoint(const TimeKey& sourceFileTime, bool stuck) = 0;
    virtual bool HasPointAt(const TimeKey& sourceFileTime) const = 0;
    virtual BlockCurveSpeedPoint GetPoint(const TimeKey& time) const = 0;
    virtual std::vector<BlockCurveSpeedPoint> GetPointsInRange() const = 0;
    virtual std::shared_ptr<CopyBlockAttributeCmd> RemovePoint(const TimeKey& sourceFileTime) = 0;
    // A fixing of one point or of a list of points, finished as one command or undone.
    virtual bool StartFixPoint(BlockCurveSpeedPoint& point, std::string reason) = 0;
    virtual void GetFixPointMoveRange(TimeKey& low, TimeKey& high) = 0;
    virtual bool MoveFixPoint(TimeKey& time, TimeKey& durationChange) = 0;
    virtual bool SetFixPointSpeed(ValueKey& speedL, ValueKey& speedR, TimeKey& durationChange) = 0;
    virtual bool SetFixPointWeight(ValueKey& weight) = 0;
    virtual void GetCurveOffsetRange(BlockCurveSpeedPoint& point, FixSide side, TimeKey& low,
                                     TimeKey& high) = 0;
    virtual bool PointMoveOnCurveSequence(const TimeKey& offset, FixSide side) = 0;
    virtual std::shared_ptr<CopyBlockAttributeCmd> FinishFixPoint(bool keep) = 0;
    virtual bool StartFixPoint(std::vector<BlockCurveSpeedPoint> list, std::string reason) = 0;
    virtual void GetFixPointsMoveRange(TimeKey& low, TimeKey& high) = 0;
    virtual bool MoveFixPoints(TimeKey& offset, TimeKey& durationChange) = 0;
    virtual bool ChangeFixPointsSpeed(const ValueKey& deltaL, const ValueKey& deltaR,
                                      TimeKey& durationChange) = 0;
    virtual bool SetFixPointsWeight(const ValueKey& weight) = 0;
    virtual std::shared_ptr<CopyBlockAttributeCmd> FinishFixPoints(bool keep) = 0;
    virtual std::vector<PairF> SampleSegmentSpeed(const TimeKey& time, int count) const = 0;
};
