/*
 * Converts between source-file time and curve time for a block whose speed varies, and edits the
 * points that define the speed. The point map is the primary state: RefreshPoints derives each
 * point's curve time from the speeds, then RefreshSegments rebuilds the two segment maps that the
 * conversions search. Base speed stays outside the curve and is applied as a last factor. One-off
 * edits open a change on the owner, alter the points and close it through FinishSpeedChange. A
 * fixing instead stays open from StartFixPoint to FinishFixPoint, and each step in between
 * restarts from a snapshot of the points.
 */
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSpeed.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "src/foundation/log/CLog.h"
#include "src/model/effectmodel/Attribute/AttributeCurve/BezierCurve.h"
#include "src/model/effectmodel/Attribute/AttributeCurve/BezierPoint.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/CopyBlockAttributeCmd.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/FileRange.h"
#include "src/model/effectmodel/Attribute/SettingValueJson.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/RootSolvers.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

constexpr const char* kReader = "BlockCurveSpeed::Unserialize";
// The weight an untouched point has. Bezier handles one third of the span long make x linear in
// the curve parameter, so at this weight the speed eases evenly between the two points.
const ValueKey kThird(1.0 / 3.0);

// The entry with the greatest key not above the time's key, or end() when every key is above it.
template <typename Map>
typename Map::const_iterator AtOrBefore(const Map& map, const TimeKey& time) {
    auto position = map.upper_bound(time);
    if (position == map.begin()) return map.end();
    return std::prev(position);
}

// Rejects zero as well as negative values, because the numbers read through here end up as
// divisors. The isfinite test is needed separately: NaN compares false with everything, so "number
// <= 0" alone would let it through.
double PositiveNumber(const rapidjson::Value& value, const char* name) {
    const double number = settingjson::ToNumber(value, name, kReader);
    if (!std::isfinite(number) || number <= 0.0) {
        throw SerializationException(std::string("member \"") + name + "\" is not a positive number", kReader,
                                     __FILE_NAME__, __LINE__);
    }
    return number;
}

}  // namespace

// Starts with one point at 0 and one at the duration. The duration must be above zero: with equal
// times both points would share one key, and RefreshCurveTimes fails on a map with fewer than two
// points.
BlockCurveSpeed::BlockCurveSpeed(const TimeKey& duration, BlockDuration* owner)
    : duration(duration.value), owner(owner) {
    BlockCurveSpeedPoint first;
    first.sourceFileTime = 0.0;
    BlockCurveSpeedPoint last;
    last.sourceFileTime = duration.value;
    InsertCopy(points, first);
    InsertCopy(points, last);
    RefreshPoints();
    RefreshSegments();
}

BlockCurveSpeed::~BlockCurveSpeed() = default;

// Stores a fresh object, so later changes to the caller's point do not reach the map. The key is
// the point's own time, and the two must stay equal: a point whose time changes has to be erased
// and inserted again.
void BlockCurveSpeed::InsertCopy(CurvePointMap& map, const BlockCurveSpeedPoint& point) {
    map.TryEmplace(point.sourceFileTime, std::make_shared<BlockCurveSpeedPoint>(point));
}

// Walks the points in time order and accumulates curve time. The first point's curve time equals
// its source time, which makes the curve join the identity mapping used before it. The points are
// changed in place, so pointers already held to them see the new curve times.
void BlockCurveSpeed::RefreshCurveTimes(CurvePointMap& map) {
    CHECK_FATAL(map.size() >= 2, "RefreshPoints:: wrong points's size");
    auto a = map.begin();
    TimeKey c = a->second->sourceFileTime;
    for (auto b = std::next(a); b != map.end(); a = b, ++b) {
        BlockCurveSpeedPoint& left = *a->second;
        BlockCurveSpeedPoint& right = *b->second;
        left.curveTime = c;
        // A span lasts its source length divided by the mean of the two speeds facing it. From 0
        // to 1000 with speedR 1 and speedL 3 the mean is 2, so the right point lands at curve time
        // 500. The first point's speedL and the last point's speedR face no span and do not count.
        const ValueKey d = (right.speedL + left.speedR) / ValueKey(2.0);
        right.curveTime = c + (right.sourceFileTime - left.sourceFileTime) / d;
        c = right.curveTime;
    }
}

// Creates one segment per pair of neighbouring points and files the same object under its source
// start and its curve start, so either direction is a single ordered lookup. The points' curve
// times must be up to date before this, since a segment snapshots them.
void BlockCurveSpeed::BuildSegments(const CurvePointMap& map, const TimeKey& framedur, SegmentMap& bySource,
                                    SegmentMap& byCurve) {
    CHECK_FATAL(map.size() >= 2, "RefreshPoints:: wrong points's size");
    bySource.clear();
    byCurve.clear();
    auto l = map.begin();
    for (auto r = std::next(l); r != map.end(); l = r, ++r) {
        auto segment = std::make_shared<BlockCurveSegment>();
        TimeKey step = framedur;
        segment->Init(l->second, r->second, step);
        bySource.TryEmplace(segment->sourceStart, segment);
        byCurve.TryEmplace(segment->curveStart, segment);
    }
}

void BlockCurveSpeed::RefreshPoints() {
    RefreshCurveTimes(points);
}

// Segments do not follow later changes to the points; they stay as they were until this runs. The
// fixing steps depend on that: they refresh only the points and go on converting with the segments
// from before the fixing, which FinishFixPoint finally replaces.
void BlockCurveSpeed::RefreshSegments(int /*unused*/) {
    BuildSegments(points, framedur, segmentsBySource, segmentsByCurve);
}

// Without an owner the whole 0..duration counts as played. With one, the range is the owner's and
// need not match the first and last points, so callers handle times before the first point and
// after the last one.
FileRange BlockCurveSpeed::PlayedRange() const {
    if (owner != nullptr) return owner->GetSourceFileRange();
    return FileRange{TimeKey(0.0), duration, duration};
}

// A non-empty snapshot is the sign that a fixing is open. This only logs; the calling operation
// goes ahead regardless.
void BlockCurveSpeed::LogOpenFixing(const char* operation) const {
    if (fixSnapshot.empty()) return;
    // The copy, cut and reset carry no reason of their own; the open fixing's reason stands for both.
    LOG_ERROR(
        "BlockCurveSpeed::%s while last fixing is not finished, last fixing reason: %s, current fixing "
        "reason: %s",
        operation, fixReason.c_str(), fixReason.c_str());
}

// True unless the curve consists of exactly two plain points sitting on the two ends of the played
// range, with base speed 1. Position matters as well as speed: a last point at 1000 counts as
// modified once the played range ends at 800.
bool BlockCurveSpeed::IsModified() {
    if (points.size() != 2) return true;
    if (!(baseSpeed == ValueKey(1.0))) return true;
    const FileRange range = PlayedRange();
    const BlockCurveSpeedPoint& first = *points.begin()->second;
    const BlockCurveSpeedPoint& last = *std::prev(points.end())->second;
    auto untouched = [](const BlockCurveSpeedPoint& p) {
        return p.speedL == ValueKey(1.0) && p.speedR == ValueKey(1.0) && p.weight == kThird && !p.stuck;
    };
    if (!untouched(first) || !(first.sourceFileTime == range.start)) return true;
    if (!untouched(last) || !(last.sourceFileTime == TimeKey(range.start + range.length))) return true;
    return false;
}

ValueKey BlockCurveSpeed::GetBaseSpeed() {
    return baseSpeed;
}

// Only stores the value. Frame duration is the gap that the fixing moves keep between a point and
// its neighbours, so a change takes effect when the next fixing computes its limits.
void BlockCurveSpeed::SetFrameDuration(const TimeKey& value) {
    framedur = value;
}

// A plain store that opens no edit; SetBaseSpeed is the one that checks the value and involves the
// owner. The conversions divide by it, so it must not be zero.
void BlockCurveSpeed::SetBaseSpeedValue(const ValueKey& speed) {
    baseSpeed = speed;
}

TimeKey BlockCurveSpeed::SourceFileTimeToCurveTime(const TimeKey& time) const {
    const auto position = AtOrBefore(segmentsBySource, time);
    // Before the first point time passes through unchanged. There is no jump at the join, because
    // the first point's curve time is set equal to its source time.
    if (position == segmentsBySource.end()) return TimeKey(time.value);
    const BlockCurveSegment& segment = *position->second;
    // Past the last point curve time runs at speed 1.
    if (time > segment.sourceEnd) return TimeKey(segment.curveEnd + (time - segment.sourceEnd));
    return segment.SourceFileTimeToCurveTime(time);
}

// The inverse of SourceFileTimeToCurveTime, searching the map keyed by curve start. With a last
// point at source 1000 and curve 500, curve time 700 lies 200 past the end and gives source time
// 1200.
TimeKey BlockCurveSpeed::CurveTimeToSourceFileTime(const TimeKey& time) const {
    const auto position = AtOrBefore(segmentsByCurve, time);
    if (position == segmentsByCurve.end()) return TimeKey(time.value);
    const BlockCurveSegment& segment = *position->second;
    if (time > segment.curveEnd) return TimeKey(segment.sourceEnd + (time - segment.curveEnd));
    return segment.CurveTimeToSourceFileTime(time);
}

// Curve-speed time is curve time with base speed applied on top: at base speed 2, curve time 1000
// becomes 500. The inverse below must multiply by base speed first and only then look up the
// curve, since the curve knows nothing of base speed.
TimeKey BlockCurveSpeed::SourceFileTimeToCurveSpeedTime(const TimeKey& time) const {
    return TimeKey(SourceFileTimeToCurveTime(time) / baseSpeed);
}

TimeKey BlockCurveSpeed::CurveSpeedTimeToSourceFileTime(const TimeKey& time) const {
    return CurveTimeToSourceFileTime(TimeKey(time * baseSpeed));
}

// Describes a source time as a span plus a ratio measured in curve time inside that span. Four
// cases are told apart: before the first point, outside the played range (an empty span at p with
// ratio 0), inside a segment, and between the last point and the end of the played range. The
// first test comes before the range test, so a time ahead of the first point takes the first form
// even when it is not played.
SpeedCSTime BlockCurveSpeed::ConvertToSpeedCSTime(const TimeKey& p) {
    SpeedCSTime result{TimeKey(0.0), TimeKey(0.0), ValueKey(0.0)};
    CHECK_FATAL(!segmentsBySource.empty(), "ConvertToSpeedCSTime: Found none segment");
    const TimeKey first = segmentsBySource.ExactTime(segmentsBySource.begin());
    if (p < first) {
        result.end = first;
        // A curve starting at 0 has no span before its first point to measure in.
        result.ratio = first > TimeKey(0.0) ? ValueKey(p / first) : ValueKey(0.0);
        return result;
    }
    const FileRange range = PlayedRange();
    const TimeKey vs = range.start;
    const TimeKey ve = range.start + range.length;
    if (p < vs || p > ve) return SpeedCSTime{p, p, ValueKey(0.0)};

    auto position = AtOrBefore(segmentsBySource, p);
    if (position == segmentsBySource.end()) position = segmentsBySource.begin();
    // The played range's end at a point belongs to the end of the segment before it.
    if (position->second->sourceStart == ve && position != segmentsBySource.begin()) --position;
    const BlockCurveSegment& segment = *position->second;
    result.start = segment.sourceStart;
    result.end = segment.sourceEnd;
    // The ratio is a share of the segment's curve time, not of its source time. In a segment
    // covering curve time 0..500, a p that converts to 200 gives 0.4, wherever p lies in the
    // source span.
    result.ratio =
        (segment.SourceFileTimeToCurveTime(p) - segment.curveStart) / (segment.curveEnd - segment.curveStart);
    // Past the last point the ratio just computed lies outside the segment and is replaced by one
    // over the stretch from the last point to the played end. With the last point at 1000, the
    // played end at 1200 and p at 1050, the speed there is 1, so the ratio is 0.25.
    if (p > result.end) {
        const TimeKey oldEnd = result.end;
        const TimeKey d = SourceFileTimeToCurveTime(ve) - SourceFileTimeToCurveTime(oldEnd);
        result.ratio = d == TimeKey(0.0)
                           ? ValueKey(0.0)
                           : ValueKey((SourceFileTimeToCurveTime(p) - SourceFileTimeToCurveTime(oldEnd)) / d);
        result.start = oldEnd;
        result.end = ve;
    }
    CHECK_FATAL(ValueKey(0.0) <= result.ratio && result.ratio <= ValueKey(1.0),
                "ConvertToSpeedCSTime:: Wrong Ratio Output.");
    return result;
}

// Turns a span and ratio back into a source time, the reverse of ConvertToSpeedCSTime. The span
// picks the formula: up to the first point, from the last point on, an unusual span touching an
// edge of the played range, or a regular segment.
TimeKey BlockCurveSpeed::ConvertToSourceFileTime(const SpeedCSTime& q) {
    FileRange range = PlayedRange();
    TimeKey vs = range.start;
    TimeKey ve = range.start + range.length;
    CHECK_FATAL(!points.empty(), "ConvertToSourceFileTime: Found none segment");
    const TimeKey firstT = points.ExactTime(points.begin());
    const TimeKey lastT = points.ExactTimeBefore(points.end());
    // Mirrors the p / first ratio, which is measured from 0, so multiplying by the end alone
    // restores the time.
    if (q.end == firstT) {
        CHECK_FATAL(q.start == vs, "ConvertToSourceFileTime: Wrong cstime.");
        return TimeKey(q.end * q.ratio);
    }
    // Beyond the last point the speed is 1, so source time and curve time advance together and
    // plain linear interpolation is exact.
    if (q.start == lastT) {
        CHECK_FATAL(q.end == ve, "ConvertToSourceFileTime: Wrong cstime.");
        return TimeKey((q.end - q.start) * q.ratio + q.start);
    }
    CHECK_FATAL(ValueKey(0.0) <= q.ratio && q.ratio <= ValueKey(1.0),
                "ConvertToSourceFileTime: Wrong Ratio Input.");
    // A span whose ends are not both points is still accepted when it touches an edge of the
    // played range. It belongs to no single segment, so its ends are converted to curve time,
    // interpolated there and converted back through the whole curve.
    if (!points.contains(q.start) || !points.contains(q.end)) {
        range = PlayedRange();
        vs = range.start;
        ve = range.start + range.length;
        if (q.start == vs || q.end == ve) {
            const TimeKey c0 = SourceFileTimeToCurveTime(q.start);
            const TimeKey c1 = SourceFileTimeToCurveTime(q.end);
            return CurveTimeToSourceFileTime(TimeKey(c0 + (c1 - c0) * q.ratio));
        }
        CLogLog1(LOGLEVEL_FAIL, __FILE_NAME__, __LINE__, "Found none segment for cstime.");
    }
    // The span's start alone selects the segment; its ratio then applies to that segment's full
    // curve span. Ratio 0.4 on curve time 0..500 asks the segment for the source time at 200.
    const auto position = segmentsBySource.find(q.start);
    CHECK_FATAL(position != segmentsBySource.end(), "ConvertToSourceFileTime: Found none segment");
    const BlockCurveSegment& segment = *position->second;
    return segment.CurveTimeToSourceFileTime(
        TimeKey(segment.curveStart + (segment.curveEnd - segment.curveStart) * q.ratio));
}

// shared_from_this needs the curve to be held by a shared_ptr already; otherwise it throws
// std::bad_weak_ptr. The clone keeps the same owner pointer, so the edits that open a change would
// act on that same owner, but it takes no part in a fixing open on the source.
std::shared_ptr<BlockCurveSpeed> BlockCurveSpeed::Clone() {
    std::shared_ptr<BlockCurveSpeed> self = shared_from_this();
    auto clone = std::make_shared<BlockCurveSpeed>(duration, owner);
    clone->Copy(self);
    return clone;
}

// Duplicates every point, so the two maps share none. The fixing snapshot relies on this: edits to
// the live points must not show through in it. The maps must be different objects, because the
// destination is cleared first.
void BlockCurveSpeed::CopyPointMap(CurvePointMap& destination, const CurvePointMap& source) {
    destination.clear();
    for (const auto& entry : source) InsertCopy(destination, *entry.second);
}

// Takes the points, segments, durations and base speed, but neither the owner nor the fixing
// state. A null source, or another implementation of the interface, leaves this curve unchanged.
// The segments are copied rather than rebuilt, which spares integrating them again.
void BlockCurveSpeed::Copy(const std::shared_ptr<IBlockCurveSpeed>& sourceCurve) {
    auto source = std::dynamic_pointer_cast<BlockCurveSpeed>(sourceCurve);
    if (!source) return;
    LogOpenFixing("Copy");
    framedur = source->framedur;
    duration = source->duration;
    CopyPointMap(points, source->points);
    SegmentMap bySource;
    SegmentMap byCurve;
    for (const auto& entry : source->segmentsBySource) {
        // The copy shares its end points and Bezier with the source's segment, as a snapshot.
        auto segment = std::make_shared<BlockCurveSegment>(*entry.second);
        bySource.TryEmplace(segment->sourceStart, segment);
        byCurve.TryEmplace(segment->curveStart, segment);
    }
    segmentsBySource = std::move(bySource);
    segmentsByCurve = std::move(byCurve);
    baseSpeed = source->baseSpeed;
}

// Finds the strict neighbours of a time; a point exactly at the time is neither of them and goes
// to `exact`. With points at 0, 500 and 1000, time 500 gives 0 and 1000, while 700 gives 500 and
// 1000 with no exact point. Comparison is by map key, so times that share a key count as the same
// point. The returned pointers are the map's own points, and writing through them changes the
// map's contents.
AdjacentPoints BlockCurveSpeed::FindAdjacentPoints(const TimeKey& time, const CurvePointMap& map,
                                                   std::shared_ptr<BlockCurveSpeedPoint>* exact) {
    AdjacentPoints result;
    const int64_t key = CurvePointMap::KeyOf(time);
    const auto below = map.keyframes.lower_bound(key);
    if (below != map.keyframes.begin()) result.previous = std::prev(below)->second;
    const auto above = map.keyframes.upper_bound(key);
    if (above != map.keyframes.end()) result.next = above->second;
    if (exact != nullptr) {
        const auto found = map.keyframes.find(key);
        *exact = found == map.keyframes.end() ? nullptr : found->second;
    }
    return result;
}

// Works out a point for a time that has none, without inserting it; null means a point is already
// there. Between two points the speeds are fitted to the existing curve. Outside them, or when no
// segment starts at the previous point, the point keeps its default speeds.
std::shared_ptr<BlockCurveSpeedPoint> BlockCurveSpeed::MakePointAt(const TimeKey& time) const {
    std::shared_ptr<BlockCurveSpeedPoint> exact;
    const AdjacentPoints around = FindAdjacentPoints(time, points, &exact);
    if (exact) return nullptr;
    auto point = std::make_shared<BlockCurveSpeedPoint>();
    point->sourceFileTime = time;
    if (around.previous && around.next) {
        const auto position = segmentsBySource.find(around.previous->sourceFileTime);
        if (position != segmentsBySource.end()) {
            const BlockCurveSegment& segment = *position->second;
            // Example: on a segment 0..1000 with speeds 1 and 3 and a curve span of 500, suppose
            // time 400 converts to 250. Then speedL is 800 / 250 - 1 = 2.2 and speedR is 1200 /
            // 250 - 3 = 1.8. The left half has mean 1.6 and lasts 250, and so does the right half
            // with mean 2.4.
            const TimeKey c = SourceFileTimeToCurveTime(time);
            // Speeds whose means over the two halves give exactly the curve time c, so the refresh
            // keeps every other point where it was.
            point->speedL =
                ValueKey(2.0) * (time - segment.sourceStart) / (c - segment.curveStart) - segment.speedStart;
            point->speedR =
                ValueKey(2.0) * (segment.sourceEnd - time) / (segment.curveEnd - c) - segment.speedEnd;
        }
    }
    return point;
}

// `side` names the part that is kept: Left drops the points after the cut, the other side those
// before it. The time is in source-file time unless inCurveSpeedTime is set. No edit is opened on
// the owner, so recording the change is up to the caller.
bool BlockCurveSpeed::Cut(const TimeKey& time, BlockSide side, bool inCurveSpeedTime) {
    // A single segment of constant speed looks the same wherever it is cut, so its points stay
    // where they are, even beyond the cut.
    if (segmentsBySource.size() == 1 && segmentsBySource.begin()->second->IsConstant()) return true;
    LogOpenFixing("Cut");
    const TimeKey p = inCurveSpeedTime ? CurveSpeedTimeToSourceFileTime(time) : TimeKey(time.value);
    // The segments still describe the uncut curve here, and the new point's speeds are fitted to
    // them. It therefore has to be made before the points are dropped and the refresh at the end
    // replaces the segments. Null means that an existing point already lies at the cut.
    const std::shared_ptr<BlockCurveSpeedPoint> cutPoint = MakePointAt(p);
    if (cutPoint) points.TryEmplace(cutPoint->sourceFileTime, cutPoint);

    // Drops points from the far end inwards until one lies at or before the cut. The point at the
    // cut becomes an end of the curve and is no longer stuck.
    if (side == BlockSide::Left) {
        while (!points.empty()) {
            auto last = std::prev(points.end());
            BlockCurveSpeedPoint& point = *last->second;
            if (point.sourceFileTime < p) break;
            if (point.sourceFileTime == p) {
                point.stuck = false;
                break;
            }
            points.Erase(last);
        }
    } else {
        while (!points.empty()) {
            auto first = points.begin();
            BlockCurveSpeedPoint& point = *first->second;
            if (point.sourceFileTime > p) break;
            if (point.sourceFileTime == p) {
                point.stuck = false;
                break;
            }
            points.Erase(first);
        }
    }

    // Happens when the cut lies at or beyond the outermost point on the kept side, so that only
    // the cut itself is left. A curve needs two points, so the edge of the played range is added.
    // If that edge is the cut itself, no point is made and the fallback further down supplies one.
    if (points.size() == 1) {
        const FileRange range = PlayedRange();
        const TimeKey edge = side == BlockSide::Left ? range.start : TimeKey(range.start + range.length);
        const std::shared_ptr<BlockCurveSpeedPoint> edgePoint = MakePointAt(edge);
        if (edgePoint) points.TryEmplace(edgePoint->sourceFileTime, edgePoint);
    }
    // The new point's outer side gets speed 1, in line with the speed that applies outside the
    // points. The map holds this same object, so changing it here changes the curve. A point that
    // already existed at the cut keeps its outer speed.
    if (cutPoint) {
        if (side == BlockSide::Left)
            cutPoint->speedR = 1.0;
        else
            cutPoint->speedL = 1.0;
        cutPoint->stuck = false;
    }
    if (points.size() == 1) {
        BlockCurveSpeedPoint extra;
        extra.sourceFileTime = side == BlockSide::Left ? duration : TimeKey(0.0);
        InsertCopy(points, extra);
    }
    RefreshPoints();
    RefreshSegments();
    return true;
}

// Makes this curve look like the part of another curve between start and end, both given in that
// curve's curve-speed time. The work is done on a clone, so the source stays uncut, and the result
// is stretched to fill this curve's duration.
void BlockCurveSpeed::ApplyRangeFrom(const std::shared_ptr<IBlockCurveSpeed>& sourceCurve,
                                     const TimeKey& start, const TimeKey& end) {
    auto source = std::dynamic_pointer_cast<BlockCurveSpeed>(sourceCurve);
    if (!source) return;
    // An empty or backward range has no speed to take; the base speed would be infinite.
    if (!(end > start)) {
        LOG_WARN("ApplyRangeFrom: empty range %g..%g ignored", start.value, end.value);
        return;
    }
    std::shared_ptr<BlockCurveSpeed> k = source->Clone();
    // Both ends are converted before the first cut. A cut rebuilds the segments and restarts curve
    // time at the new first point's source time, so an end converted afterwards would land
    // elsewhere.
    const TimeKey a1 = k->CurveTimeToSourceFileTime(TimeKey(start * k->baseSpeed));
    const TimeKey a2 = k->CurveTimeToSourceFileTime(TimeKey(end * k->baseSpeed));
    k->Cut(a1, BlockSide::Right, false);
    k->Cut(a2, BlockSide::Left, false);

    const TimeKey first = k->points.ExactTime(k->points.begin());
    const TimeKey last = k->points.ExactTimeBefore(k->points.end());
    // Maps the taken source span onto 0..duration. With a taken span of 200..700 and a duration of
    // 1000 the scale is 2, so a point at 450 moves to 500. Speeds are copied unscaled, which makes
    // curve times grow by the same factor.
    const ValueKey scale = duration / (last - first);
    CurvePointMap taken;
    for (const auto& entry : k->points) {
        const BlockCurveSpeedPoint& point = *entry.second;
        if (point.sourceFileTime < first) continue;
        if (point.sourceFileTime > last) break;
        BlockCurveSpeedPoint copy = point;
        copy.sourceFileTime = (point.sourceFileTime - first) * scale;
        InsertCopy(taken, copy);
    }
    // Built aside, so a range that leaves too few points keeps this curve as it was.
    CHECK_FATAL(taken.size() >= 2, "RefreshPoints:: wrong points's size");
    RefreshCurveTimes(taken);
    SegmentMap bySource;
    SegmentMap byCurve;
    BuildSegments(taken, framedur, bySource, byCurve);
    points = std::move(taken);
    segmentsBySource = std::move(bySource);
    segmentsByCurve = std::move(byCurve);
    const TimeKey curveEnd = std::prev(segmentsBySource.end())->second->curveEnd;
    // The first taken point sits at 0, so curveEnd is the whole curve length. Dividing it by the
    // requested length makes the stretched curve last exactly end - start: a curve length of 800
    // for a range of 400 gives base speed 2.
    baseSpeed = curveEnd / (end - start);
}

// The values are allocated from the document's allocator, so the result must not outlive that
// document. Unserialize looks members up by these names and refuses a curve that lacks one, so
// both sides have to change together. An open fixing is not written.
rapidjson::Value BlockCurveSpeed::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    rapidjson::Value out(rapidjson::kObjectType);
    out.AddMember("framedur", framedur.value, allocator);
    out.AddMember("duration", duration.value, allocator);
    out.AddMember("baseSpeed", baseSpeed.value, allocator);
    rapidjson::Value array(rapidjson::kArrayType);
    for (const auto& entry : points) {
        const BlockCurveSpeedPoint& point = *entry.second;
        rapidjson::Value object(rapidjson::kObjectType);
        object.AddMember("sourceFileTime", point.sourceFileTime.value, allocator);
        object.AddMember("weight", point.weight.value, allocator);
        object.AddMember("stuck", point.stuck, allocator);
        object.AddMember("speedL", point.speedL.value, allocator);
        object.AddMember("speedR", point.speedR.value, allocator);
        object.AddMember("curveTime", point.curveTime.value, allocator);
        array.PushBack(object, allocator);
    }
    out.AddMember("points", array, allocator);
    return out;
}

// Reports bad input in two ways: false when a member is missing or something is not an object, an
// exception when a value is unusable, such as a non-positive speed or fewer than two points. In
// both cases the curve is unchanged, since everything is read and built aside and assigned only at
// the end.
bool BlockCurveSpeed::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    const rapidjson::Value* framedurValue = settingjson::Find(value, "framedur");
    const rapidjson::Value* durationValue = settingjson::Find(value, "duration");
    const rapidjson::Value* baseSpeedValue = settingjson::Find(value, "baseSpeed");
    const rapidjson::Value* pointsValue = settingjson::Find(value, "points");
    if (!framedurValue || !durationValue || !baseSpeedValue || !pointsValue) return false;
    // A zero frame duration would make the reverse decoding plan loop for ever, a zero base speed
    // divide every conversion.
    const double newFramedur = PositiveNumber(*framedurValue, "framedur");
    const double newDuration = PositiveNumber(*durationValue, "duration");
    const double newBaseSpeed = PositiveNumber(*baseSpeedValue, "baseSpeed");
    settingjson::RequireArray(*pointsValue, "points", kReader);

    CurvePointMap read;
    for (const rapidjson::Value& element : pointsValue->GetArray()) {
        if (!element.IsObject()) return false;
        // members[i] belongs to names[i]; the reads below rely on this order.
        const rapidjson::Value* members[6];
        const char* names[6] = {"sourceFileTime", "weight", "stuck", "speedL", "speedR", "curveTime"};
        for (int i = 0; i < 6; ++i) {
            members[i] = settingjson::Find(element, names[i]);
            if (members[i] == nullptr) return false;
        }
        BlockCurveSpeedPoint point;
        point.sourceFileTime = settingjson::ToNumber(*members[0], names[0], kReader);
        point.weight = settingjson::ToNumber(*members[1], names[1], kReader);
        point.stuck = settingjson::ToBool(*members[2]);
        // Speeds must be above zero because curve time divides by the mean of two of them.
        point.speedL = PositiveNumber(*members[3], names[3]);
        point.speedR = PositiveNumber(*members[4], names[4]);
        point.curveTime = settingjson::ToNumber(*members[5], names[5], kReader);
        InsertCopy(read, point);
    }
    // Stored curve times are replaced by the ones the points give.
    RefreshCurveTimes(read);
    SegmentMap bySource;
    SegmentMap byCurve;
    BuildSegments(read, TimeKey(newFramedur), bySource, byCurve);

    framedur = newFramedur;
    duration = newDuration;
    baseSpeed = newBaseSpeed;
    points = std::move(read);
    segmentsBySource = std::move(bySource);
    segmentsByCurve = std::move(byCurve);
    return true;
}

// ---- reset ----

void BlockCurveSpeed::BeginSpeedChange() {
    // Without an owner there is nothing to open, and the points can still be changed directly.
    // Otherwise the stretch opens inside the continuous setting, so it has to be closed in reverse
    // order: EndStretch first, then EndContinuousSetting.
    if (owner == nullptr) return;
    owner->BeginContinuousSetting("Speed Change");
    owner->BeginStretch();
}

// Puts two default points on the ends of the played range and leaves base speed as it is. Null is
// returned when the curve already looks like that, when the range is empty, or when there is no
// owner to give a command; in the last case the points are still reset.
std::shared_ptr<CopyBlockAttributeCmd> BlockCurveSpeed::Reset() {
    LogOpenFixing("Reset");
    const FileRange range = PlayedRange();
    auto first = std::make_shared<BlockCurveSpeedPoint>();
    first->sourceFileTime = range.start;
    auto last = std::make_shared<BlockCurveSpeedPoint>();
    last->sourceFileTime = range.start + range.length;
    if (points.size() == 2 && *points.begin()->second == *first && *std::prev(points.end())->second == *last)
        return nullptr;
    // Both points would fall on one key, leaving a curve with a single point.
    if (first->sourceFileTime == last->sourceFileTime) return nullptr;
    BeginSpeedChange();
    try {
        points.clear();
        points.TryEmplace(first->sourceFileTime, first);
        points.TryEmplace(last->sourceFileTime, last);
        RefreshPoints();
        RefreshSegments();
        if (owner == nullptr) return nullptr;
        owner->EndStretch();
    } catch (...) {
        // The open "Speed Change" edit would hold the block and swallow the next edit's start: it
        // is rolled back (the block returns to its state before the reset) and closed.
        if (owner != nullptr) owner->EndContinuousSetting(false);
        throw;
    }
    return owner->EndContinuousSetting(true);
}

// ---- point insertion, base speed, queries and removal ----

bool BlockCurveSpeed::Editable() const {
    if (owner != nullptr && owner->GetOwner() != nullptr) return true;
    LOG_WARN("BlockCurveSpeed: the curve belongs to no block; a speed edit changes nothing.");
    return false;
}

// Closes what BeginSpeedChange opened, so callers must have passed Editable: the owner is used
// here without a null test. Points are refreshed before the segments that snapshot them. A failure
// in either refresh or in the stretch rolls the edit back and is passed on.
std::shared_ptr<CopyBlockAttributeCmd> BlockCurveSpeed::FinishSpeedChange(bool refreshPoints) {
    try {
        if (refreshPoints) RefreshPoints();
        RefreshSegments();
        owner->EndStretch();
    } catch (...) {
        // Nothing half-done stays open: the block goes back to its state before the edit.
        owner->EndContinuousSetting(false);
        throw;
    }
    return owner->EndContinuousSetting(true);
}

std::shared_ptr<CopyBlockAttributeCmd> BlockCurveSpeed::SetBaseSpeed(const ValueKey& speed) {
    if (!Editable()) return nullptr;
    // Written as "not above zero" so that NaN is refused too.
    if (!(speed.value > 0.0) || !std::isfinite(speed.value)) {
        LOG_WARN("BlockCurveSpeed::SetBaseSpeed: a base speed must be positive and finite; nothing changed.");
        return nullptr;
    }
    BeginSpeedChange();
    baseSpeed = speed;
    // Base speed is applied outside the curve, so the points' curve times stay valid and need no
    // refresh.
    return FinishSpeedChange(false);
}

bool BlockCurveSpeed::HasPointAt(const TimeKey& sourceFileTime) const {
    return points.contains(sourceFileTime);
}

// Refuses a time that already has a point, and a stuck point next to another stuck one. With a
// stuck point at 500 and a plain one at 1000, a stuck point at 700 is refused while a plain one is
// accepted.
bool BlockCurveSpeed::CanAddPoint(const TimeKey& sourceFileTime, bool stuck) const {
    std::shared_ptr<BlockCurveSpeedPoint> exact;
    const AdjacentPoints around = FindAdjacentPoints(sourceFileTime, points, &exact);
    if (exact) return false;
    if (stuck && ((around.previous && around.previous->stuck) || (around.next && around.next->stuck)))
        return false;
    return true;
}

// Builds speed (y) over source-file time (x). Both handles are horizontal, so the speed levels off
// at each end, and both take their length from the left point's weight; the right point's weight
// plays no part. Over 0..900 with weight 1/3 the control points lie at 300 and 600.
std::shared_ptr<BezierCurve> BlockCurveSpeed::MakeSpeedBezier(const BlockCurveSpeedPoint& left,
                                                              const BlockCurveSpeedPoint& right) {
    const ValueKey handle = (right.sourceFileTime - left.sourceFileTime) * left.weight;
    auto start = std::make_shared<BezierPoint>(PairF(left.sourceFileTime, left.speedR), TimeKey(-1.0));
    auto end = std::make_shared<BezierPoint>(PairF(right.sourceFileTime, right.speedL), TimeKey(-1.0));
    start->SetCurveType(1);
    end->SetCurveType(1);
    start->GetNextControl()->SetPos(PairF(left.sourceFileTime + handle, left.speedR));
    end->GetPrevControl()->SetPos(PairF(right.sourceFileTime - handle, right.speedL));
    return std::make_shared<BezierCurve>(start, end);
}

// Adds a point with one speed on both sides, chosen so that the curve between its neighbours keeps
// its length. Outside the existing points there is nothing to preserve and the point keeps its
// defaults. The speed is worked out before the edit is opened.
std::shared_ptr<CopyBlockAttributeCmd> BlockCurveSpeed::AddPoint(const TimeKey& t, bool stuck) {
    if (!Editable() || !CanAddPoint(t, stuck)) return nullptr;
    const AdjacentPoints around = FindAdjacentPoints(t, points);
    auto point = std::make_shared<BlockCurveSpeedPoint>();
    point->sourceFileTime = t;
    point->stuck = stuck;
    if (around.previous && around.next) {
        const BlockCurveSpeedPoint& prev = *around.previous;
        const BlockCurveSpeedPoint& next = *around.next;
        const double d1 = (t - prev.sourceFileTime).value;
        const double d2 = (next.sourceFileTime - t).value;
        const double vL = prev.speedR.value;
        const double vR = next.speedL.value;
        const double span = (next.curveTime - prev.curveTime).value;
        // The speed v on both sides of the new point for which the two halves together last as long
        // as the segment did: 2 d1 / (vL + v) + 2 d2 / (v + vR) = span.
        double v = -1.0;
        // Clearing the denominators turns the equation into a quadratic in v. For d1 = d2 = 500,
        // vL = vR = 2 and span = 500 it reads 500 v^2 - 2000 = 0. The root 2 keeps the constant
        // speed, and -2 is skipped because a speed must be positive.
        for (double root : SolveQuadratic(span, (vL + vR) * span - 2.0 * d1 - 2.0 * d2,
                                          vL * vR * span - 2.0 * d1 * vR - 2.0 * d2 * vL)) {
            if (root > 0.0) {
                v = root;
                break;
            }
        }
        // With no usable root the speed is read off the Bezier at t instead, and the length
        // between the neighbours may then change. The weight is set on a copy, so the curve's own
        // left point is not touched.
        if (!(v > 0.0)) {
            BlockCurveSpeedPoint left = prev;
            left.weight = kThird;
            const std::shared_ptr<BezierCurve> speed = MakeSpeedBezier(left, next);
            v = speed->PointAt(speed->ParameterForX(t.value)).y.value;
        }
        point->speedL = v;
        point->speedR = v;
        // The left point's weight shapes a span, so taking over the previous weight gives both
        // halves the weight that the undivided span had.
        point->weight = prev.weight;
    }
    BeginSpeedChange();
    points.TryEmplace(t, point);
    return FinishSpeedChange(true);
}

// The existing points are shared with the curve rather than copied, so the result is for reading;
// writing to one of them would change the curve. Only the edge points added here are separate
// objects.
CurvePointMap BlockCurveSpeed::WithEdgePoints() const {
    CurvePointMap copy;
    for (auto it = points.begin(); it != points.end(); ++it)
        copy.TryEmplace(points.ExactTime(it), it->second);
    const FileRange range = PlayedRange();
    for (const TimeKey& edge : {range.start, TimeKey(range.start + range.length)}) {
        if (copy.contains(edge)) continue;
        const BlockCurveSpeedPoint p = GetPoint(edge);
        if (p.IsValid()) InsertCopy(copy, p);
    }
    return copy;
}

// Looks a time up among the points and, failing that, makes a point if the time is an edge of the
// played range. `made` is true only in the second case and tells the caller that the point is not
// in the curve yet. Other times give a default point, which callers reject through IsValid().
BlockCurveSpeedPoint BlockCurveSpeed::GetPointOrEdge(const TimeKey& time, bool& made) const {
    made = false;
    if (!points.empty()) {
        auto position = points.upper_bound(time);
        if (position != points.begin()) --position;
        if (position->second->sourceFileTime == time) return *position->second;
    }
    const FileRange range = PlayedRange();
    if (!(time == range.start) && !(time == TimeKey(range.start + range.length)))
        return BlockCurveSpeedPoint{};
    std::shared_ptr<BlockCurveSpeedPoint> p = MakePointAt(time);
    if (!p) return BlockCurveSpeedPoint{};
    made = true;
    return *p;
}

BlockCurveSpeedPoint BlockCurveSpeed::GetPoint(const TimeKey& time) const {
    bool made = false;
    return GetPointOrEdge(time, made);
}

// Returns copies in time order. The edges are filled in first, so the list covers the played range
// from end to end even when the curve's own points lie inside or outside it.
std::vector<BlockCurveSpeedPoint> BlockCurveSpeed::GetPointsInRange() const {
    const CurvePointMap copy = WithEdgePoints();
    const FileRange range = PlayedRange();
    const TimeKey end = range.start + range.length;
    std::vector<BlockCurveSpeedPoint> result;
    for (const auto& entry : copy) {
        const BlockCurveSpeedPoint& p = *entry.second;
        if (p.sourceFileTime >= range.start && p.sourceFileTime <= end) result.push_back(p);
    }
    return result;
}

// The time must be that of a point or of a played edge, and the samples run from there to the next
// point. The last point has no span after it and gives an empty result, as does a negative count.
std::vector<PairF> BlockCurveSpeed::SampleSegmentSpeed(const TimeKey& time, int count) const {
    const CurvePointMap copy = WithEdgePoints();
    std::shared_ptr<BlockCurveSpeedPoint> exact;
    const AdjacentPoints around = FindAdjacentPoints(time, copy, &exact);
    if (!exact || !around.next || count < 0) return {};
    return MakeSpeedBezier(*exact, *around.next)->Sample(count);
}

// Removing a point also removes a stuck neighbour on either side. A missing neighbour is replaced
// by a default point on that edge of the played range, so removing the outermost point does not
// shorten the curve to the next one.
std::shared_ptr<CopyBlockAttributeCmd> BlockCurveSpeed::RemovePoint(const TimeKey& time) {
    if (!Editable()) return nullptr;
    std::shared_ptr<BlockCurveSpeedPoint> exact;
    const AdjacentPoints around = FindAdjacentPoints(time, points, &exact);
    if (!exact) return nullptr;
    const FileRange range = PlayedRange();
    // The result is built aside first: a curve needs two points, and a refused removal opens nothing.
    CurvePointMap result;
    for (auto it = points.begin(); it != points.end(); ++it)
        result.TryEmplace(points.ExactTime(it), it->second);
    auto eraseAt = [&result](const TimeKey& t) {
        const auto position = result.find(t);
        if (position != result.end()) result.Erase(position);
    };
    auto edgePoint = [](const TimeKey& t) {
        BlockCurveSpeedPoint p;
        p.sourceFileTime = t;
        return p;
    };
    if (around.previous && around.previous->stuck) eraseAt(around.previous->sourceFileTime);
    if (!around.previous) InsertCopy(result, edgePoint(range.start));
    if (around.next && around.next->stuck) eraseAt(around.next->sourceFileTime);
    if (!around.next) InsertCopy(result, edgePoint(TimeKey(range.start + range.length)));
    // Comes last on purpose. When the removed point lies on the edge itself, the edge point
    // requested above has the same key and goes with it. Removing 0 from a curve with points 0 and
    // 1000 thus leaves one point and is refused below.
    eraseAt(time);
    if (result.size() < 2) {
        LOG_WARN("BlockCurveSpeed::RemovePoint: a speed curve keeps at least two points; nothing changed.");
        return nullptr;
    }
    BeginSpeedChange();
    points = std::move(result);
    return FinishSpeedChange(true);
}

// ---- point fixing ----

namespace {

// The fixing steps keep point speeds within these limits.
constexpr double kMinSpeed = 0.1;
constexpr double kMaxSpeed = 10.0;
// Mean speeds computed at a limit of the offset range may miss it by rounding.
constexpr double kSpeedSlack = 1e-9;

// Guards against a number cast to the enum from outside its values, before the side is used to
// index the stored offset limits.
bool ValidSide(FixSide side) {
    const int value = static_cast<int>(side);
    return value >= 0 && value <= 2;
}

FixSide Swapped(FixSide side) {
    if (side == FixSide::Left) return FixSide::Right;
    if (side == FixSide::Right) return FixSide::Left;
    return side;
}

double ClampSpeed(double speed) {
    return std::min(kMaxSpeed, std::max(kMinSpeed, speed));
}

}  // namespace

bool BlockCurveSpeed::IsReversed() const {
    return owner != nullptr && owner->IsReversePlay();
}

// Each fixing step starts with this, so its arguments are relative to the start of the fixing and
// do not add up over successive calls. All point objects are replaced, so pointers into the map
// must be looked up again afterwards. The segments are left alone.
void BlockCurveSpeed::RestoreFix() {
    CopyPointMap(points, fixSnapshot);
}

// Supplies a missing neighbour from an edge of the played range, but only where that edge has no
// point yet. The supplied points are detached copies: they can be measured against, but writing to
// them does not change the curve.
void BlockCurveSpeed::FillWithEdges(AdjacentPoints& around) const {
    if (around.previous && around.next) return;
    const FileRange range = PlayedRange();
    bool startMade = false;
    bool endMade = false;
    const BlockCurveSpeedPoint start = GetPointOrEdge(range.start, startMade);
    const BlockCurveSpeedPoint end = GetPointOrEdge(TimeKey(range.start + range.length), endMade);
    if (!around.previous && startMade) around.previous = std::make_shared<BlockCurveSpeedPoint>(start);
    if (!around.next && endMade) around.next = std::make_shared<BlockCurveSpeedPoint>(end);
}

// Translates the listed times into the map's current point objects, sorted by time. It has to be
// repeated after each RestoreFix, which replaces those objects. Duplicate entries resolve to the
// same pointer and are adjacent after sorting, so unique removes them.
std::vector<std::shared_ptr<BlockCurveSpeedPoint>> BlockCurveSpeed::SelectFixList(
    const CurvePointMap& map) const {
    std::vector<std::shared_ptr<BlockCurveSpeedPoint>> selected;
    for (const BlockCurveSpeedPoint& entry : fixList) {
        const auto position = map.find(entry.sourceFileTime);
        CHECK_FATAL(position != map.end(), "Found none point");
        map.ExactTime(position);
        selected.push_back(position->second);
    }
    std::sort(selected.begin(), selected.end(), [](const auto& a, const auto& b) {
        return a->sourceFileTime.ToMicroseconds() < b->sourceFileTime.ToMicroseconds();
    });
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    return selected;
}

// Opens a fixing of one point; the owner's edit stays open until FinishFixPoint. The argument is
// replaced by the curve's point at that time, so the caller sees its real speeds. A second fixing
// is refused while one is open.
bool BlockCurveSpeed::StartFixPoint(BlockCurveSpeedPoint& point, std::string reason) {
    if (!fixSnapshot.empty()) {
        LOG_ERROR(
            "BlockCurveSpeed::StartFixPoint while last fixing is not finished, last fixing reason: %s, "
            "current "
            "fixing reason: %s",
            fixReason.c_str(), reason.c_str());
        return false;
    }
    if (!Editable()) return false;
    point = GetPoint(point.sourceFileTime);
    if (!point.IsValid()) return false;
    BeginSpeedChange();
    fixReason = std::move(reason);
    fixMode = FixMode::Single;
    fixPoint = point;
    const FileRange range = PlayedRange();
    bool startMade = false;
    bool endMade = false;
    const BlockCurveSpeedPoint start = GetPointOrEdge(range.start, startMade);
    const BlockCurveSpeedPoint end = GetPointOrEdge(TimeKey(range.start + range.length), endMade);
    // Edge points become real points of the curve, so that the fixed point has live neighbours
    // whose speeds can change. Both were computed beforehand, while the curve was still as it was.
    if (startMade) InsertCopy(points, start);
    if (endMade) InsertCopy(points, end);
    if (startMade || endMade) RefreshPoints();
    // Taken after the edges are inserted, so that restoring does not lose them. All limits
    // computed below refer to this state.
    CopyPointMap(fixSnapshot, points);
    TimeKey low;
    TimeKey high;
    GetFixPointMoveRange(low, high);
    fixMinOffset = low - fixPoint.sourceFileTime;
    fixMaxOffset = high - fixPoint.sourceFileTime;
    for (FixSide side : {FixSide::Left, FixSide::Right, FixSide::Both}) {
        // A copy, because GetCurveOffsetRange overwrites the point passed to it.
        BlockCurveSpeedPoint copy = fixPoint;
        GetCurveOffsetRange(copy, side, curveOffsetMin[side], curveOffsetMax[side]);
    }
    return true;
}

// Keeps one frame between the fixed point and each neighbour: with neighbours at 0 and 1000 and a
// frame of 40, it may move within 40..960. An end point lacks a neighbour on one side and gets an
// empty range, so it cannot move.
void BlockCurveSpeed::GetFixPointMoveRange(TimeKey& low, TimeKey& high) {
    low = fixPoint.sourceFileTime;
    high = fixPoint.sourceFileTime;
    std::shared_ptr<BlockCurveSpeedPoint> exact;
    AdjacentPoints around = FindAdjacentPoints(fixPoint.sourceFileTime, points, &exact);
    FillWithEdges(around);
    if (!exact || !around.previous || !around.next) return;
    low = around.previous->sourceFileTime + framedur;
    high = around.next->sourceFileTime - framedur;
}

// Computes how far the point may shift in played time when only the speeds on the chosen side
// change and the mean speed there stays within the limits. `point` is replaced by the curve's own
// point. An invalid side, or a single side of a stuck point, gives 0..0.
void BlockCurveSpeed::GetCurveOffsetRange(BlockCurveSpeedPoint& point, FixSide side, TimeKey& low,
                                          TimeKey& high) {
    const bool reversed = IsReversed();
    if (reversed) side = Swapped(side);
    low = 0.0;
    high = 0.0;
    if (!ValidSide(side)) return;
    std::shared_ptr<BlockCurveSpeedPoint> exact;
    AdjacentPoints around = FindAdjacentPoints(point.sourceFileTime, points, &exact);
    FillWithEdges(around);
    if (!around.previous && !around.next) return;
    point = GetPoint(point.sourceFileTime);
    if (!point.IsValid()) return;
    const BlockCurveSpeedPoint c = exact ? *exact : point;
    const double e = SourceFileTimeToCurveTime(c.sourceFileTime).value;
    double lowL = 0.0, highL = 0.0, lowR = 0.0, highR = 0.0;
    // With the previous point held still, the left span lasts from lp / 10 to lp / 0.1. For lp =
    // 1000, p = 0 and e = 1000 the offsets run from -900 to 9000.
    if (around.previous) {
        const double lp = (c.sourceFileTime - around.previous->sourceFileTime).value;
        const double p = SourceFileTimeToCurveTime(around.previous->sourceFileTime).value;
        lowL = p + lp / kMaxSpeed - e;
        highL = p + lp / kMinSpeed - e;
    }
    // Here the next point is held still, so the slowest speed gives the earliest position. For ln
    // = 1000, n = 2000 and e = 1000 the offsets run from -9000 to 900.
    if (around.next) {
        const double ln = (around.next->sourceFileTime - c.sourceFileTime).value;
        const double n = SourceFileTimeToCurveTime(around.next->sourceFileTime).value;
        lowR = n - ln / kMinSpeed - e;
        highR = n - ln / kMaxSpeed - e;
    }
    double a = 0.0;
    double b = 0.0;
    if (side == FixSide::Left && around.previous && !c.stuck) {
        a = lowL;
        b = highL;
    } else if (side == FixSide::Right && around.next && !c.stuck) {
        a = lowR;
        // Both neighbours hold still, so the offset must suit both spans: the overlap of
        // -900..9000 and -9000..900 is -900..900.
        b = highR;
    } else if (side == FixSide::Both && around.previous && around.next) {
        a = lowL > lowR ? lowL : lowR;
        b = highL < highR ? highL : highR;
    }
    a /= baseSpeed.value;
    b /= baseSpeed.value;
    // In reversed play time runs the other way, so the interval is mirrored as well as the side:
    // -900..9000 becomes -9000..900.
    if (reversed) {
        const double oldA = a;
        a = -b;
        b = -oldA;
    }
    low = a;
    high = b;
}

// Moves the fixed point in source time. The time actually used is written back after limiting it.
// On false the curve is back at the snapshot and durationChange is not written.
bool BlockCurveSpeed::MoveFixPoint(TimeKey& time, TimeKey& durationChange) {
    if (fixSnapshot.empty() || fixMode != FixMode::Single) return false;
    RestoreFix();
    TimeKey off = time - fixPoint.sourceFileTime;
    if (off == TimeKey(0.0)) return false;
    if (off < fixMinOffset) time = fixPoint.sourceFileTime + fixMinOffset;
    if (off > fixMaxOffset) time = fixPoint.sourceFileTime + fixMaxOffset;
    off = time - fixPoint.sourceFileTime;
    if (off == TimeKey(0.0)) return false;
    std::shared_ptr<BlockCurveSpeedPoint> exact;
    const AdjacentPoints around = FindAdjacentPoints(fixPoint.sourceFileTime, points, &exact);
    if (!exact || !around.previous || !around.next) return false;
    // Measured before the move; the same pointers give the new value after RefreshPoints, which
    // updates points in place. Spans outside the neighbours keep their length, so this difference
    // is the change of the whole curve.
    const TimeKey before = around.next->curveTime - around.previous->curveTime;
    // The map is keyed by time, so the point is taken out, changed and inserted again; `exact`
    // keeps it alive in between. fixPoint keeps the original time, which is where the next call
    // finds the point in the restored snapshot.
    points.Erase(points.find(fixPoint.sourceFileTime));
    exact->sourceFileTime = time;
    points.TryEmplace(time, exact);
    RefreshPoints();
    durationChange =
        TimeKey(((around.next->curveTime - around.previous->curveTime) - before).value / baseSpeed.value);
    return true;
}

// Writes the limited speeds back to the caller. The affected stretch reaches from neighbour to
// neighbour; an end point has only one, so span() measures from the point itself. The snapshot
// keeps the original speeds, so the next call replaces this change.
bool BlockCurveSpeed::SetFixPointSpeed(ValueKey& speedL, ValueKey& speedR, TimeKey& durationChange) {
    if (fixSnapshot.empty() || fixMode != FixMode::Single) return false;
    RestoreFix();
    speedL = ClampSpeed(speedL.value);
    speedR = ClampSpeed(speedR.value);
    std::shared_ptr<BlockCurveSpeedPoint> exact;
    const AdjacentPoints around = FindAdjacentPoints(fixPoint.sourceFileTime, points, &exact);
    if (!exact) return false;
    auto span = [&]() -> TimeKey {
        if (around.previous && around.next) return around.next->curveTime - around.previous->curveTime;
        if (around.previous) return exact->curveTime - around.previous->curveTime;
        if (around.next) return around.next->curveTime - exact->curveTime;
        return TimeKey(0.0);
    };
    const TimeKey before = span();
    exact->speedL = speedL;
    exact->speedR = speedR;
    RefreshPoints();
    durationChange = TimeKey((span() - before).value / baseSpeed.value);
    fixPoint = *exact;
    return true;
}

// Limits the weight to 0..1 and writes it back. Curve times come from the speeds alone, so a
// weight changes the shape of the speed curve but not its duration, and no change is reported.
bool BlockCurveSpeed::SetFixPointWeight(ValueKey& weight) {
    if (fixSnapshot.empty() || fixMode != FixMode::Single) return false;
    RestoreFix();
    weight = std::min(1.0, std::max(0.0, weight.value));
    const auto position = points.find(fixPoint.sourceFileTime);
    if (position == points.end()) return false;
    position->second->weight = weight;
    RefreshPoints();
    fixPoint = *position->second;
    return true;
}

// Shifts the fixed point in played time while its source time stays. That takes new speeds on the
// chosen side: Left keeps the previous point in place and lets the later ones follow, and Both
// keeps the two neighbours in place.
bool BlockCurveSpeed::PointMoveOnCurveSequence(const TimeKey& requested, FixSide side) {
    if (fixSnapshot.empty() || fixMode != FixMode::Single || !ValidSide(side)) return false;
    BlockCurveSpeedPoint target = fixPoint;
    RestoreFix();
    // Checked with the caller's side, before it is swapped for reversed play, because the stored
    // limits are filed under that side and already mirrored.
    if (requested < curveOffsetMin[side] || requested > curveOffsetMax[side]) {
        LOG_ERROR("PointMoveOnCurveSequence:: offset out of range");
        return false;
    }
    double offset = requested.value * baseSpeed.value;
    if (IsReversed()) {
        side = Swapped(side);
        offset = -offset;
    }
    std::shared_ptr<BlockCurveSpeedPoint> exact;
    AdjacentPoints around = FindAdjacentPoints(target.sourceFileTime, points, &exact);
    FillWithEdges(around);
    if (!around.previous && !around.next) return false;
    target = GetPoint(target.sourceFileTime);
    CHECK_FATAL(target.IsValid() && exact != nullptr, "PointMoveOnCurveSequence:: Got none point");
    // A stuck point moves with both sides at once; its single-side limits are 0..0.
    if (exact->stuck) side = FixSide::Both;
    const double t = target.curveTime.value + offset;
    // The mean speed m a segment needs is the mean of its end speeds; the fixed point's side takes
    // what it can, the neighbour the rest, both within the limits.
    auto solve = [](double m, ValueKey& own, ValueKey& neighbour) {
        // Mean 2 with a neighbour at 1 gives own speed 3. Mean 0.3 would need -0.4, so own becomes
        // 0.1 and the neighbour drops to 0.5. Mean 8 with a neighbour at 2 would need 14, so own
        // becomes 10 and the neighbour rises to 6.
        CHECK_FATAL(m >= kMinSpeed - kSpeedSlack && m <= kMaxSpeed + kSpeedSlack,
                    "PointMoveOnCurveSequence:: wrong speed");
        m = std::min(kMaxSpeed, std::max(kMinSpeed, m));
        const double wanted = 2.0 * m - neighbour.value;
        if (wanted < kMinSpeed) {
            own = kMinSpeed;
            const double rest = 2.0 * m - kMinSpeed;
            CHECK_FATAL(rest >= kMinSpeed - kSpeedSlack, "PointMoveOnCurveSequence:: wrong speed");
            neighbour = std::max(kMinSpeed, rest);
        } else if (wanted > kMaxSpeed) {
            own = kMaxSpeed;
            const double rest = 2.0 * m - kMaxSpeed;
            CHECK_FATAL(rest <= kMaxSpeed + kSpeedSlack, "PointMoveOnCurveSequence:: wrong speed");
            neighbour = std::min(kMaxSpeed, rest);
        } else {
            own = wanted;
        }
    };
    // The mean is the source span over the new curve span: 1000 of source that must last 500 needs
    // 2. Only the two speeds facing this span change, so the spans beyond the neighbour keep their
    // length. Positions come from the segments, which still describe the state at the start of the
    // fixing.
    if ((side == FixSide::Left || side == FixSide::Both) && around.previous) {
        const double p = SourceFileTimeToCurveTime(around.previous->sourceFileTime).value;
        const double m = (exact->sourceFileTime - around.previous->sourceFileTime).value / (t - p);
        solve(m, exact->speedL, around.previous->speedR);
    }
    if ((side == FixSide::Right || side == FixSide::Both) && around.next) {
        const double n = SourceFileTimeToCurveTime(around.next->sourceFileTime).value;
        const double m = (around.next->sourceFileTime - exact->sourceFileTime).value / (n - t);
        solve(m, exact->speedR, around.next->speedL);
    }
    RefreshPoints();
    return true;
}

// Ends either kind of fixing and closes the owner's edit; `keep` decides whether it stands or is
// rolled back. Null is returned when no fixing is open.
std::shared_ptr<CopyBlockAttributeCmd> BlockCurveSpeed::FinishFixPoint(bool keep) {
    if (fixSnapshot.empty()) return nullptr;
    // The fixing state is cleared before anything below can throw, so a failed finish does not
    // block the next fixing.
    fixPoint.sourceFileTime = -1.0;
    fixSnapshot.clear();
    fixList.clear();
    fixMode = FixMode::None;
    if (owner == nullptr) return nullptr;
    try {
        // The fixing steps changed only the points; this brings the conversions in line with them
        // before the stretch ends.
        RefreshSegments();
        owner->EndStretch();
    } catch (...) {
        owner->EndContinuousSetting(false);
        throw;
    }
    return owner->EndContinuousSetting(keep);
}

// Opens a fixing of several points. Every entry is resolved before the edit is opened, so one
// invalid time refuses the whole list and leaves nothing to undo. Played edges become points of
// the curve only when they are listed.
bool BlockCurveSpeed::StartFixPoint(std::vector<BlockCurveSpeedPoint> list, std::string reason) {
    if (!fixSnapshot.empty()) {
        LOG_ERROR(
            "BlockCurveSpeed::StartFixPoint while last fixing is not finished, last fixing reason: %s, "
            "current "
            "fixing reason: %s",
            fixReason.c_str(), reason.c_str());
        return false;
    }
    if (list.empty() || !Editable()) return false;
    std::vector<bool> made(list.size(), false);
    for (std::size_t i = 0; i < list.size(); ++i) {
        bool wasMade = false;
        list[i] = GetPointOrEdge(list[i].sourceFileTime, wasMade);
        if (!list[i].IsValid()) return false;
        made[i] = wasMade;
    }
    BeginSpeedChange();
    fixReason = std::move(reason);
    fixMode = FixMode::List;
    fixList = list;
    bool inserted = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!made[i]) continue;
        InsertCopy(points, list[i]);
        inserted = true;
    }
    if (inserted) RefreshPoints();
    CopyPointMap(fixSnapshot, points);
    GetFixPointsMoveRange(fixMinOffset, fixMaxOffset);
    return true;
}

// The listed points move as one block, so the tightest gap to an unlisted neighbour sets the limit
// for all. With points 0, 300, 500 and 1000, the middle two listed and a frame of 40, the offset
// runs from -260 to 460. A list reaching an edge of the played range cannot move at all.
void BlockCurveSpeed::GetFixPointsMoveRange(TimeKey& low, TimeKey& high) {
    low = 0.0;
    high = 0.0;
    CurvePointMap work;
    for (auto it = points.begin(); it != points.end(); ++it)
        work.TryEmplace(points.ExactTime(it), it->second);
    const auto selected = SelectFixList(work);
    if (selected.empty()) return;
    const FileRange range = PlayedRange();
    if (selected.front()->sourceFileTime <= range.start ||
        selected.back()->sourceFileTime >= TimeKey(range.start + range.length))
        return;
    // Comparing pointers works because the selection and the neighbours come from the same map.
    auto listed = [&](const std::shared_ptr<BlockCurveSpeedPoint>& p) {
        return std::find(selected.begin(), selected.end(), p) != selected.end();
    };
    bool haveLow = false;
    bool haveHigh = false;
    double lowValue = 0.0;
    double highValue = 0.0;
    for (const auto& s : selected) {
        const AdjacentPoints around = FindAdjacentPoints(s->sourceFileTime, work);
        if (around.previous && !listed(around.previous)) {
            const double bound = (around.previous->sourceFileTime - s->sourceFileTime + framedur).value;
            lowValue = haveLow ? std::max(lowValue, bound) : bound;
            haveLow = true;
        }
        if (around.next && !listed(around.next)) {
            const double bound = (around.next->sourceFileTime - s->sourceFileTime - framedur).value;
            highValue = haveHigh ? std::min(highValue, bound) : bound;
            haveHigh = true;
        }
    }
    // A side without an unlisted neighbour has no bound of its own: the list stays put there.
    low = haveLow ? lowValue : 0.0;
    high = haveHigh ? highValue : 0.0;
}

// Moves the listed points by one common offset, which is limited and written back. As with a
// single point, a zero offset returns false with the snapshot restored.
bool BlockCurveSpeed::MoveFixPoints(TimeKey& offset, TimeKey& durationChange) {
    if (fixSnapshot.empty() || fixMode != FixMode::List) return false;
    RestoreFix();
    const double lo = std::min(fixMinOffset.value, fixMaxOffset.value);
    const double hi = std::max(fixMinOffset.value, fixMaxOffset.value);
    offset = std::min(hi, std::max(lo, offset.value));
    if (offset == TimeKey(0.0)) return false;
    const auto selected = SelectFixList(points);
    std::shared_ptr<BlockCurveSpeedPoint> first =
        FindAdjacentPoints(selected.front()->sourceFileTime, points).previous;
    std::shared_ptr<BlockCurveSpeedPoint> last =
        FindAdjacentPoints(selected.back()->sourceFileTime, points).next;
    // With no neighbour outside the list, the outermost listed point serves as the end of the
    // measured stretch.
    if (!first) first = selected.front();
    if (!last) last = selected.back();
    const TimeKey before = last->curveTime - first->curveTime;
    // All points leave the map before any is put back, since a moved point can land on the old key
    // of another. Moving 300 and 500 by 200 puts the first one at 500, which the second must have
    // left already.
    for (const auto& p : selected) points.Erase(points.find(p->sourceFileTime));
    for (const auto& p : selected) {
        p->sourceFileTime = p->sourceFileTime + offset;
        points.TryEmplace(p->sourceFileTime, p);
    }
    RefreshPoints();
    durationChange = TimeKey(((last->curveTime - first->curveTime) - before).value / baseSpeed.value);
    return true;
}

bool BlockCurveSpeed::ChangeFixPointsSpeed(const ValueKey& deltaL, const ValueKey& deltaR,
                                           TimeKey& durationChange) {
    if (fixSnapshot.empty() || fixMode != FixMode::List) return false;
    RestoreFix();
    const auto selected = SelectFixList(points);
    std::shared_ptr<BlockCurveSpeedPoint> first =
        FindAdjacentPoints(selected.front()->sourceFileTime, points).previous;
    std::shared_ptr<BlockCurveSpeedPoint> last =
        FindAdjacentPoints(selected.back()->sourceFileTime, points).next;
    if (!first) first = selected.front();
    if (!last) last = selected.back();
    const TimeKey before = last->curveTime - first->curveTime;
    for (const auto& p : selected) {
        p->speedL = ClampSpeed(p->speedL.value + deltaL.value);
        p->speedR = ClampSpeed(p->speedR.value + deltaR.value);
    }
    RefreshPoints();
    durationChange = TimeKey(((last->curveTime - first->curveTime) - before).value / baseSpeed.value);
    return true;
}

// Gives all listed points the same weight. As with the single point, curve times do not depend on
// it, so there is no duration change to report.
bool BlockCurveSpeed::SetFixPointsWeight(const ValueKey& weight) {
    if (fixSnapshot.empty() || fixMode != FixMode::List) return false;
    RestoreFix();
    for (const auto& p : SelectFixList(points)) p->weight = weight;
    RefreshPoints();
    return true;
}
