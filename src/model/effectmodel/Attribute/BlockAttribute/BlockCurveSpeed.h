#pragma once
// A block's varying play speed: points in source-file time carrying the speed on each side, a
// speed Bezier between neighbours. Integrating 1/speed gives curve time; curve time divided by the
// base speed is curve-speed time, the axis the owning block duration lays its segments on. Points
// and segments are filed under TimeKey::ToMicroseconds; every change of points ends in
// RefreshPoints and RefreshSegments. Always held by a shared pointer; no lock of its own.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/BlockAttribute/AdjacentPoints.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSegment.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSpeedPoint.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockSide.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/FixSide.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/IBlockCurveSpeed.h"
#include "src/model/effectmodel/Attribute/KeyframeMap.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/Serialization.h"

class BezierCurve;
class BlockDuration;
struct FileRange;

class BlockCurveSpeed : public IBlockCurveSpeed,
                        public SerializationBase,
                        public std::enable_shared_from_this<BlockCurveSpeed> {
public:
    using SegmentMap = KeyframeMap<std::shared_ptr<BlockCurveSegment>>;

    // Two default points at 0 and `duration`, refreshed. A duration of 0 leaves one point and fails
    // with "RefreshPoints:: wrong points's size".
    BlockCurveSpeed(const TimeKey& duration, BlockDuration* owner);
    ~BlockCurveSpeed() override;

    int ZeroQuery() override { return 0; }
    std::shared_ptr<void> EmptyQuery() override { return nullptr; }
    bool TextQuery(std::string, std::string, const void*, std::string, std::string) override { return false; }
    bool IsModified() override;
    ValueKey GetBaseSpeed() override;
    SpeedCSTime ConvertToSpeedCSTime(const TimeKey& sourceFileTime) override;
    TimeKey ConvertToSourceFileTime(const SpeedCSTime& position) override;
    std::shared_ptr<CopyBlockAttributeCmd> Reset() override;
    // Opens a speed edit on the owner: its continuous setting "Speed Change" and its stretch bracket.
    void BeginSpeedChange();

    // Undoable "Speed Change" edits of the owning block (null without an owner, and nothing changes).
    // A base speed that is not positive and finite is refused: every conversion divides by it.
    std::shared_ptr<CopyBlockAttributeCmd> SetBaseSpeed(const ValueKey& speed) override;
    // False at a stored point, and for a stuck point beside a stuck neighbour.
    bool CanAddPoint(const TimeKey& sourceFileTime, bool stuck) const override;
    // A point whose speed keeps the curve time of its right neighbour; outside the stored points it
    // gets speeds 1. Null when CanAddPoint refuses.
    std::shared_ptr<CopyBlockAttributeCmd> AddPoint(const TimeKey& sourceFileTime, bool stuck) override;
    bool HasPointAt(const TimeKey& sourceFileTime) const override;
    // Removes the point and its stuck neighbours; null when no point is stored there or fewer than
    // two points would remain (then nothing is opened or changed).
    std::shared_ptr<CopyBlockAttributeCmd> RemovePoint(const TimeKey& sourceFileTime) override;

    // The stored point at the time; at an edge of the played range without one, a made-up point
    // (`made` true) that is not stored; else the invalid point.
    BlockCurveSpeedPoint GetPointOrEdge(const TimeKey& time, bool& made) const;
    BlockCurveSpeedPoint GetPoint(const TimeKey& time) const override;
    // The points of the played range, made-up edge points included, in time order.
    std::vector<BlockCurveSpeedPoint> GetPointsInRange() const override;
    // count + 1 samples (source-file time, speed) of the speed between the point at the time and the
    // next; empty when no point with a successor is there.
    std::vector<PairF> SampleSegmentSpeed(const TimeKey& time, int count) const override;
    // Speed over source-file time between two neighbours, with flat handles of the left weight.
    static std::shared_ptr<BezierCurve> MakeSpeedBezier(const BlockCurveSpeedPoint& left,
                                                        const BlockCurveSpeedPoint& right);

    // A fixing: one point or a list of points changed as often as the caller likes, every change
    // stated from the start of the fixing, then finished as one "Speed Change" command or undone.
    // Operations of the other form, sides other than Left, Right and Both, and changes without an
    // open fixing return false.
    bool StartFixPoint(BlockCurveSpeedPoint& point, std::string reason) override;
    void GetFixPointMoveRange(TimeKey& low, TimeKey& high) override;
    // Clamped into the range from the start (the time written back); false when it does not move.
    bool MoveFixPoint(TimeKey& time, TimeKey& durationChange) override;
    // Speeds clamped into [0.1, 10] and written back.
    bool SetFixPointSpeed(ValueKey& speedL, ValueKey& speedR, TimeKey& durationChange) override;
    bool SetFixPointWeight(ValueKey& weight) override;
    // The allowed curve-speed offsets of the point along the curve for the side.
    void GetCurveOffsetRange(BlockCurveSpeedPoint& point, FixSide side, TimeKey& low, TimeKey& high) override;
    // Moves the fixed point by a curve-speed offset by changing the speeds around it.
    bool PointMoveOnCurveSequence(const TimeKey& offset, FixSide side) override;
    std::shared_ptr<CopyBlockAttributeCmd> FinishFixPoint(bool keep) override;
    bool StartFixPoint(std::vector<BlockCurveSpeedPoint> list, std::string reason) override;
    void GetFixPointsMoveRange(TimeKey& low, TimeKey& high) override;
    bool MoveFixPoints(TimeKey& offset, TimeKey& durationChange) override;
    bool ChangeFixPointsSpeed(const ValueKey& deltaL, const ValueKey& deltaR,
                              TimeKey& durationChange) override;
    bool SetFixPointsWeight(const ValueKey& weight) override;
    std::shared_ptr<CopyBlockAttributeCmd> FinishFixPoints(bool keep) override {
        return FinishFixPoint(keep);
    }
    bool IsFixing() const { return !fixSnapshot.empty(); }

    // {"framedur", "duration", "baseSpeed", "points"}.
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // All or nothing. A missing member or an incomplete point changes nothing and answers false; a
    // member of another JSON kind, a non-positive or non-finite "framedur", "duration" or
    // "baseSpeed", or a non-positive speed throws SerializationException naming it; fewer than two
    // points log "RefreshPoints:: wrong points's size" and throw std::runtime_error("CHECK_FATAL").
    bool Unserialize(const rapidjson::Value& value) override;

    // Recomputes every point's curve time from the first point on.
    void RefreshPoints();
    // Rebuilds both segment maps from consecutive point pairs (the argument is not read).
    void RefreshSegments(int unused = 0);

    // A new curve for the same owner with this curve's content; std::bad_weak_ptr when this curve is
    // not held by a shared pointer.
    std::shared_ptr<BlockCurveSpeed> Clone();
    static void CopyPointMap(CurvePointMap& destination, const CurvePointMap& source);
    // Takes the source's points between two of its curve-speed times, stretched to this duration,
    // with the base speed that makes the whole curve last end - start.
    void ApplyRangeFrom(const std::shared_ptr<IBlockCurveSpeed>& source, const TimeKey& start,
                        const TimeKey& end);
    // Takes the whole content of another curve (not refreshed; owner stays).
    void Copy(const std::shared_ptr<IBlockCurveSpeed>& source);
    // Keeps the part of the curve on `side` of the time; a one-segment constant curve is left alone.
    bool Cut(const TimeKey& time, BlockSide side, bool inCurveSpeedTime);

    void SetFrameDuration(const TimeKey& duration);
    void SetBaseSpeedValue(const ValueKey& speed);
    TimeKey GetFrameDuration() const { return framedur; }
    TimeKey GetDuration() const { return duration; }
    BlockDuration* GetOwner() const { return owner; }

    static AdjacentPoints FindAdjacentPoints(const TimeKey& time, const CurvePointMap& map,
                                             std::shared_ptr<BlockCurveSpeedPoint>* exact = nullptr);
    // A new point at the time whose speeds keep its neighbours' curve span; null when a point is
    // stored there. Not inserted.
    std::shared_ptr<BlockCurveSpeedPoint> MakePointAt(const TimeKey& time) const;

    TimeKey SourceFileTimeToCurveTime(const TimeKey& time) const;
    TimeKey CurveTimeToSourceFileTime(const TimeKey& time) const;
    TimeKey SourceFileTimeToCurveSpeedTime(const TimeKey& time) const;
    TimeKey CurveSpeedTimeToSourceFileTime(const TimeKey& time) const;

    const CurvePointMap& GetPoints() const { return points; }
    const SegmentMap& GetSegmentsBySource() const { return segmentsBySource; }
    const SegmentMap& GetSegmentsByCurve() const { return segmentsByCurve; }

private:
    static void RefreshCurveTimes(CurvePointMap& map);
    static void BuildSegments(const CurvePointMap& map, const TimeKey& framedur, SegmentMap& bySource,
                              SegmentMap& byCurve);
    // The owner's played source range; a curve without owner plays its whole duration.
    FileRange PlayedRange() const;
    void LogOpenFixing(const char* operation) const;
    static void InsertCopy(CurvePointMap& map, const BlockCurveSpeedPoint& point);
    // The backup of the fixing back in `points` (new objects); segments untouched.
    void RestoreFix();
    // Missing neighbours taken from made-up edge points of the played range (not stored).
    void FillWithEdges(AdjacentPoints& around) const;
    // The stored points of the fixed list in time order; "Found none point" when one is gone.
    std::vector<std::shared_ptr<BlockCurveSpeedPoint>> SelectFixList(const CurvePointMap& map) const;
    bool IsReversed() const;
    // Whether the curve's block exists to take an undoable edit; a WARN line when not.
    bool Editable() const;
    // A copy of the point map with made-up points at the played range's edges where none is stored.
    CurvePointMap WithEdgePoints() const;
    // The closing steps of a speed edit: refresh, the owner's stretch report and its command. An
    // edit that throws on the way is rolled back and closed.
    std::shared_ptr<CopyBlockAttributeCmd> FinishSpeedChange(bool refreshPoints);

    TimeKey framedur{100.0};
    TimeKey duration;
    CurvePointMap points;
    SegmentMap segmentsBySource;
    SegmentMap segmentsByCurve;
    // Non-empty exactly while a point fixing runs; the fixing edits fill it.
    CurvePointMap fixSnapshot;
    std::string fixReason;
    enum class FixMode { None, Single, List };
    FixMode fixMode = FixMode::None;
    BlockCurveSpeedPoint fixPoint;
    std::vector<BlockCurveSpeedPoint> fixList;
    TimeKey fixMinOffset{0.0};
    TimeKey fixMaxOffset{0.0};
    std::map<FixSide, TimeKey> curveOffsetMin;
    std::map<FixSide, TimeKey> curveOffsetMax;
    ValueKey baseSpeed{1.0};
    BlockDuration* owner = nullptr;
};
