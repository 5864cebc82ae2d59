/*
 * Maintains a curve over time as key points filed by time, with the Bezier segments between
 * neighbouring points derived from them. Operations that add, move or drop points change keyPoints
 * and then call RebuildCurves; ValueAt reads the segments and applies the easing of a segment's
 * start point. An interactive edit runs from BeginEdit through the move calls to EndEdit, which
 * commits it or restores the saved positions. Stretch and PresetSerialize work on clones and can
 * put the saved points and segments back.
 */
#include "src/model/effectmodel/Attribute/IAttributeCurve.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "src/model/effectmodel/Attribute/Easing.h"
#include "src/model/effectmodel/Attribute/EffectSettingBase.h"
#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

const PairF kNoScale(1.0, 1.0);

// The member must exist, which Unserialize checks before calling. Infinite and NaN values are
// refused too, since a NaN would break the comparisons that order and clamp times.
double ReadFiniteNumber(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value& member = object[key];
    if (!member.IsNumber() || !std::isfinite(member.GetDouble())) {
        throw SerializationException(std::string("AttributeCurve value has a wrong ") + key,
                                     BV_ORIGIN("AttributeCurve::Unserialize"));
    }
    return member.GetDouble();
}

}  // namespace

AttributeCurve::AttributeCurve(const TimeKey& duration, const PairF& defaultPosition)
    : duration(duration.value), defaultPosition(defaultPosition) {
    // Keep the caller's tolerances on the default position.
    this->defaultPosition.x.tolerance = defaultPosition.x.tolerance;
    this->defaultPosition.y.tolerance = defaultPosition.y.tolerance;
}

AttributeCurve::~AttributeCurve() = default;

// ---------------------------------------------------------------------------------------------
// Shared building blocks

void AttributeCurve::RebuildCurves() {
    // This lock is not recursive, so callers must have released curveMutex. Stretch and
    // PresetSerialize copy the segments in a scope that ends before they come here.
    std::lock_guard<std::mutex> lock(curveMutex);
    curves.clear();
    for (auto it = keyPoints.begin(); it != keyPoints.end(); ++it) {
        auto next = std::next(it);
        // The last point starts no segment: points at 0, 2 and 5 give segments filed at 0 and 2.
        // One point alone gives none, which ValueAt handles separately.
        if (next == keyPoints.end()) break;
        const TimeKey time = it->second->GetTime();
        if (curves.contains(time)) continue;
        curves.TryEmplace(time, std::make_shared<BezierCurve>(it->second, next->second));
    }
}

// A point is recognised by time and position, not by identity, so a copy with the same values
// finds the stored point. One whose position differs from the stored one counts as unknown and
// gives end().
AttributeCurve::PointMap::iterator AttributeCurve::FindKeyPoint(const PointPtr& point) {
    if (!point) return keyPoints.end();
    auto it = keyPoints.find(point->GetTime());
    if (it == keyPoints.end()) return it;
    if (it->second->GetPosX() == point->GetPosX() && it->second->GetPosY() == point->GetPosY()) return it;
    return keyPoints.end();
}

AttributeCurve::Neighbours AttributeCurve::GetKeyPointNeighbours(const PointPtr& point) {
    Neighbours found;
    auto it = FindKeyPoint(point);
    if (it == keyPoints.end()) return found;
    found.point = it->second;
    if (it != keyPoints.begin()) found.previous = std::prev(it)->second;
    if (std::next(it) != keyPoints.end()) found.next = std::next(it)->second;
    return found;
}

// Finds the last segment that starts at or before the time. With segments at 0 and 2, time 3 gives
// the one at 2 and time -1 gives end(). The segment found may have ended before the time, so
// callers have to allow for that.
AttributeCurve::CurveMap::iterator AttributeCurve::SegmentAt(const TimeKey& time) {
    auto it = curves.upper_bound(time);
    if (it == curves.begin()) return curves.end();
    return std::prev(it);
}

void AttributeCurve::AutoSmoothKeyPoint(const PointPtr& point, const PointPtr& previous,
                                        const PointPtr& next) {
    if (!point || (!previous && !next)) return;
    const PairF at = point->GetPos();
    if (previous && next) {
        // With two neighbours both handles lie parallel to the line from previous to next, in
        // opposite directions. Each is a sixth of that distance long: neighbours 6 apart give
        // handles of length 1.
        const ValueKey distance = PointDistance(previous->GetPos(), next->GetPos()) / 6.0;
        const ValueKey angle = VectorAngle(previous->GetPos(), next->GetPos(), kNoScale);
        point->GetNextControl()->SetPos(PointAtAngle(at, angle, distance));
        point->GetPrevControl()->SetPos(PointAtAngle(at, angle + ValueKey(kPi), distance));
    } else if (next) {
        const ValueKey distance = PointDistance(at, next->GetPos()) / 6.0;
        point->GetNextControl()->SetPos(
            PointAtAngle(at, VectorAngle(at, next->GetPos(), kNoScale), distance));
    } else {
        const ValueKey distance = PointDistance(previous->GetPos(), at) / 6.0;
        point->GetPrevControl()->SetPos(
            PointAtAngle(at, VectorAngle(at, previous->GetPos(), kNoScale), distance));
    }
}

void AttributeCurve::AutoSmoothKeyPoint(const PointPtr& point) {
    const Neighbours found = GetKeyPointNeighbours(point);
    AutoSmoothKeyPoint(found.point, found.previous, found.next);
}

// Keeps a key point smooth after one handle moved: the opposite handle turns to point exactly the
// other way but keeps its own length. A point without a parent is no handle and is ignored.
void AttributeCurve::AlignOppositeControl(const PointPtr& control) {
    if (!control) return;
    const PointPtr key = control->GetParent();
    if (!key) return;
    PointPtr other;
    if (control == key->GetPrevControl()) {
        other = key->GetNextControl();
    } else if (control == key->GetNextControl()) {
        other = key->GetPrevControl();
    }
    if (!other || !other->IsValid()) return;
    const ValueKey angle = VectorAngle(key->GetPos(), control->GetPos(), kNoScale) + ValueKey(kPi);
    const ValueKey distance = PointDistance(key->GetPos(), other->GetPos());
    other->SetPos(PointAtAngle(key->GetPos(), angle, distance));
}

void AttributeCurve::StoreEditReference(bool store) {
    for (auto it = keyPoints.begin(); it != keyPoints.end(); ++it) {
        const PointPtr& point = it->second;
        point->SavePosition(store);
        auto next = std::next(it);
        if (!store || next == keyPoints.end()) continue;
        // Each reference is the vector from the handle's own key point to the neighbour on that
        // side. Points at (0, 0) and (4, 2) store (4, 2) for the next handle of the first and (-4,
        // -2) for the previous handle of the second.
        point->GetNextControl()->SetRefPos(next->second->GetPos() - point->GetPos());
        next->second->GetPrevControl()->SetRefPos(point->GetPos() - next->second->GetPos());
    }
}

void AttributeCurve::RestoreEditReference() {
    // Restoring may change a point's time, so the map is emptied and each point is filed again
    // under the time it has after RestorePosition. The copy keeps the points alive and the loop
    // independent of the map being filled.
    PointMap copy = keyPoints;
    keyPoints.clear();
    for (auto& [key, point] : copy) {
        point->RestorePosition();
        File(point, point->GetTime());
    }
}

// ---------------------------------------------------------------------------------------------
// Queries

std::vector<AttributeCurve::PointPtr> AttributeCurve::GetKeyPoints() const {
    std::vector<PointPtr> points;
    for (const auto& [key, point] : keyPoints) points.push_back(point);
    return points;
}

std::vector<AttributeCurve::CurvePtr> AttributeCurve::GetCurvePoints() const {
    std::vector<CurvePtr> segments;
    for (const auto& [key, segment] : curves) segments.push_back(segment);
    return segments;
}

AttributeCurve::PointPtr AttributeCurve::GetKeyPointAt(const TimeKey& time) const {
    auto it = keyPoints.find(time);
    return it == keyPoints.end() ? nullptr : it->second;
}

AttributeCurve::CurvePtr AttributeCurve::GetCurvePointOf(const PointPtr& point) const {
    if (const_cast<AttributeCurve*>(this)->FindKeyPoint(point) == keyPoints.end()) return nullptr;
    auto it = curves.find(point->GetTime());
    return it == curves.end() ? nullptr : it->second;
}

AttributeCurve::CurvePtr AttributeCurve::GetPrevCurvePointOf(const PointPtr& point) const {
    if (const_cast<AttributeCurve*>(this)->FindKeyPoint(point) == keyPoints.end()) return nullptr;
    // lower_bound finds the segment starting at the point, or the end for the last point; the one
    // before it ends at the point. With segments at 0 and 2, the point at 5 gives the segment at 2
    // and the point at 0 gives null.
    auto it = curves.keyframes.lower_bound(CurveMap::KeyOf(point->GetTime()));
    if (it == curves.keyframes.begin()) return nullptr;
    return std::prev(it)->second;
}

TimeKey AttributeCurve::GetFirstKeyTime() const {
    return keyPoints.empty() ? TimeKey(-1.0) : keyPoints.ExactTime(keyPoints.begin());
}

TimeKey AttributeCurve::GetLastKeyTime() const {
    return keyPoints.empty() ? TimeKey(-1.0) : keyPoints.ExactTimeBefore(keyPoints.end());
}

std::vector<TimeKey> AttributeCurve::GetKeyTimes() const {
    std::vector<TimeKey> times;
    for (const auto& [key, time] : keyPoints.keyTimes) times.push_back(time);
    return times;
}

// Holds curveMutex for the whole evaluation, so RebuildCurves cannot swap the segments meanwhile.
// Without segments the answer is the single key point's position or the default. Times outside the
// keys give the position of the nearer end point.
PairF AttributeCurve::ValueAt(const TimeKey& time, bool plainBezier) {
    std::lock_guard<std::mutex> lock(curveMutex);
    if (curves.empty()) {
        if (keyPoints.size() == 1) return keyPoints.begin()->second->GetPos();
        return defaultPosition;
    }
    const PointPtr first = curves.begin()->second->GetStart();
    const PointPtr last = std::prev(curves.end())->second->GetEnd();
    if (time <= first->GetTime()) return first->GetPos();
    if (time >= last->GetTime()) return last->GetPos();
    auto found = SegmentAt(time);
    if (found == curves.end()) return first->GetPos();
    const CurvePtr segment = found->second;
    const PointPtr s = segment->GetStart();
    const PointPtr e = segment->GetEnd();
    if (e->GetTime() < time) return e->GetPos();
    if (plainBezier) return segment->PointAtTime(time);
    const TimeKey span = e->GetTime() - s->GetTime();
    const int code = s->GetIntpType();
    // Hold keeps the start value until the next key; at that key's time SegmentAt has moved on to
    // the following segment.
    if (code == easing::kHold) return s->GetPos();
    const int used = (code >= easing::kLinear && code <= easing::kLastEasing) ? code : easing::kLinear;
    // Progress is the share of the segment's time span. In a segment from 2 to 6, time 3 gives
    // 0.25; if easing turns that into 0.5, the curve is read at time 4.
    const ValueKey progress = (time - s->GetTime()) / span;
    const TimeKey eased = Ease(progress, used) * span + s->GetTime();
    if (first->GetTime() <= eased && eased <= last->GetTime()) {
        // Back and elastic easings may carry the time into a neighbouring segment.
        auto at = SegmentAt(eased);
        return (at == curves.end() ? segment : at->second)->PointAtTime(eased);
    }
    // The eased time has left the curve altogether, so there is no neighbour to read and this
    // segment is extended beyond its ends.
    return segment->PointAtTimeExtended(eased);
}

// ---------------------------------------------------------------------------------------------
// Virtual operations

AttributeCurve::PointPtr AttributeCurve::AddKeyPointAt(const TimeKey& time) {
    // Times outside [0, duration] are refused with null, and a point already at the time is
    // returned untouched.
    if (time < TimeKey(0.0) || time > duration) return nullptr;
    if (PointPtr existing = GetKeyPointAt(time)) return existing;
    auto segment = SegmentAt(time);
    if (segment != curves.end() && segment->second->GetEnd()->GetTime() > time) {
        if (PointPtr split = segment->second->SplitAt(time)) {
            File(split, time);
            RebuildCurves();
            return GetKeyPointAt(time);
        }
    }
    // Reached when no segment could be split, as in an empty curve or at a time beyond the last
    // key. ValueAt then supplies the value, without easing or hold.
    PairF value = ValueAt(time, true);
    return AddKeyPoint(time, value, 0);
}

bool AttributeCurve::SetKeyPointCurveType(const PointPtr& point, int type) {
    const Neighbours found = GetKeyPointNeighbours(point);
    if (!found.point) return false;
    const int old = found.point->GetCurveType();
    if (old == type) return false;
    found.point->SetCurveType(type);
    // Handles are computed anew when the point leaves type 0 or enters type 2. A change from 1 to
    // 3, for example, keeps the handles as they are.
    if (old == 0 || type == 2) AutoSmoothKeyPoint(found.point, found.previous, found.next);
    RebuildCurves();
    return true;
}

bool AttributeCurve::SetKeyPointInterpolation(const PointPtr& point, int code) {
    auto it = FindKeyPoint(point);
    if (it == keyPoints.end()) return false;
    // ValueAt reads the code from a segment's start point, so the code of the last key point has
    // no effect there.
    it->second->SetIntpType(code);
    return true;
}

bool AttributeCurve::BeginEdit(const PointPtr& point, bool bySlope) {
    // Not the virtual form: a partner curve opens and closes its own edit itself.
    if (editKeyPoint) AttributeCurve::EndEdit(false);
    prevControlBySlope = false;
    nextControlBySlope = false;
    if (!point) return false;
    // A point without a parent is a key point itself. Its edit saves all key points and the handle
    // references, whereas a handle edit saves just that handle.
    const PointPtr key = point->GetParent();
    if (!key) {
        auto it = FindKeyPoint(point);
        if (it == keyPoints.end()) return false;
        editKeyPoint = it->second;
        StoreEditReference(true);
        return true;
    }
    auto it = FindKeyPoint(key);
    if (it == keyPoints.end()) return false;
    editKeyPoint = it->second;
    if (!bySlope) {
        if (point == key->GetNextControl()) {
            editControl = editKeyPoint->GetNextControl();
        } else if (editKeyPoint->GetPrevControl()) {
            editControl = editKeyPoint->GetPrevControl();
        }
    } else {
        const PointPtr toNext = editKeyPoint->GetSlopeToNext();
        const PointPtr fromPrev = editKeyPoint->GetSlopeFromPrev();
        // Slope points are matched by position. The slope to the next point is tried first, so it
        // wins when both match; the flag records which side is edited by its slope.
        if (toNext && point->GetPos() == toNext->GetPos()) {
            nextControlBySlope = true;
            editControl = editKeyPoint->GetNextControl();
        } else if (fromPrev && point->GetPos() == fromPrev->GetPos()) {
            prevControlBySlope = true;
            editControl = editKeyPoint->GetPrevControl();
        }
    }
    if (!editControl) {
        // Clearing the key point closes the half-opened edit, so the move calls and EndEdit see
        // none running.
        editKeyPoint = nullptr;
        return false;
    }
    editControl->SavePosition(true);
    return true;
}

AttributeCurve::PointPtr AttributeCurve::MoveEditPointX(const ValueKey& x, int mode) {
    if (!editKeyPoint) return nullptr;
    const PointPtr target = editControl ? editControl : editKeyPoint;
    PairF position(x, target->GetPosY());
    return MoveEditPoint(position, mode);
}

AttributeCurve::PointPtr AttributeCurve::MoveEditPointY(const ValueKey& y, int mode) {
    if (!editKeyPoint) return nullptr;
    const PointPtr target = editControl ? editControl : editKeyPoint;
    PairF position(target->GetPosX(), y);
    return MoveEditPoint(position, mode);
}

// True means a committed edit; false covers both no open edit and a cancelled one. Closing an edit
// rebuilds the segments either way, since points may have moved or been filed anew.
bool AttributeCurve::EndEdit(bool commit) {
    if (!editKeyPoint) return false;
    if (commit) {
        if (editControl) {
            editControl->SavePosition(false);
        } else {
            for (auto& [key, point] : keyPoints) point->SavePosition(false);
        }
        editKeyPoint = nullptr;
        editControl = nullptr;
        RebuildCurves();
        return true;
    }
    if (editControl) {
        editControl->RestorePosition();
    } else {
        RestoreEditReference();
    }
    RebuildCurves();
    editKeyPoint = nullptr;
    editControl = nullptr;
    return false;
}

bool AttributeCurve::OffsetValues(const PairF& delta) {
    if (keyPoints.empty() || !std::isfinite(delta.y.value)) return false;
    for (auto& [key, point] : keyPoints) point->SetPosY(point->GetPosY() + delta.y);
    RebuildCurves();
    return true;
}

bool AttributeCurve::CopyFrom(const AttributeCurve& other) {
    // Copying from itself has to stop here, because clearing keyPoints below would empty the
    // source too.
    if (&other == this) return true;
    duration = other.duration;
    defaultPosition = other.defaultPosition;
    keyPoints.clear();
    for (auto it = other.keyPoints.begin(); it != other.keyPoints.end(); ++it) {
        File(it->second->Clone(), other.keyPoints.ExactTime(it));
    }
    RebuildCurves();
    return true;
}

void AttributeCurve::ClearKeyPoints() {
    keyPoints.clear();
    RebuildCurves();
}

// ---------------------------------------------------------------------------------------------
// JSON

rapidjson::Value AttributeCurve::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("duration", duration.value, allocator);
    object.AddMember("defaultPosX", defaultPosition.x.value, allocator);
    object.AddMember("defaultPosY", defaultPosition.y.value, allocator);
    // An empty curve leaves out pointMap, which Unserialize accepts as a curve without points.
    if (!keyPoints.empty()) {
        rapidjson::Value points(rapidjson::kArrayType);
        for (auto& [key, point] : keyPoints) points.PushBack(point->Serialize(document), allocator);
        object.AddMember("pointMap", points, allocator);
    }
    return object;
}

bool AttributeCurve::Unserialize(const rapidjson::Value& value) {
    constexpr const char* kFunction = "AttributeCurve::Unserialize";
    if (!value.IsObject()) {
        throw SerializationException("AttributeCurve value is not object, atrribute curve",
                                     BV_ORIGIN(kFunction));
    }
    if (!value.HasMember("duration") || !value.HasMember("defaultPosX") || !value.HasMember("defaultPosY")) {
        throw SerializationException("value lost key information", BV_ORIGIN(kFunction));
    }
    const double newDuration = ReadFiniteNumber(value, "duration");
    const double defaultX = ReadFiniteNumber(value, "defaultPosX");
    const double defaultY = ReadFiniteNumber(value, "defaultPosY");
    // Every point is read before anything changes, so a refused curve leaves this one whole.
    std::vector<PointPtr> read;
    auto points = value.FindMember("pointMap");
    if (points != value.MemberEnd()) {
        if (!points->value.IsArray())
            throw SerializationException("points is not array", BV_ORIGIN(kFunction));
        for (const rapidjson::Value& element : points->value.GetArray()) {
            auto point = std::make_shared<BezierPoint>(0.0, 0.0, TimeKey(-1.0));
            point->Unserialize(element);
            read.push_back(point);
        }
    }
    duration = newDuration;
    defaultPosition.x = defaultX;
    defaultPosition.y = defaultY;
    for (const PointPtr& point : read) File(point, point->GetTime());
    RebuildCurves();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Re-timing with the block and the preset form

void AttributeCurve::ReplaceByTime(PointMap& store, const std::function<TimeKey(const TimeKey&)>& retime) {
    // Time is the map key, so points cannot simply be re-timed in place; they are filed into a new
    // map that replaces the old one.
    PointMap moved;
    for (auto it = store.begin(); it != store.end(); ++it) {
        const TimeKey time = retime(store.ExactTime(it));
        it->second->SetTime(time);
        moved.TryEmplace(time, it->second);
    }
    store = std::move(moved);
}

// The offset is meant in block time, so each key is converted to block time, shifted and converted
// back. Without a block both conversions return their input: offset 2 moves a key from 1 to 3.
bool AttributeCurve::ShiftKeyPoints(const SettingPtr& setting, const TimeKey& offset) {
    if (keyPoints.empty() || offset == TimeKey(0.0) || !setting) return false;
    PointMap shifted;
    for (auto it = keyPoints.begin(); it != keyPoints.end(); ++it) {
        const TimeKey block = setting->SettingTimeToBlockTime(keyPoints.ExactTime(it)) + offset;
        const TimeKey time = setting->BlockTimeToSettingTime(block);
        // Keys pushed out of the valid window are dropped: with a window [0, 5], a key landing at
        // 6 is gone. The call still returns true when none is left.
        if (time < setting->GetValidStart() || time > setting->GetValidEnd()) continue;
        it->second->SetTime(time);
        shifted.TryEmplace(time, it->second);
    }
    keyPoints = std::move(shifted);
    RebuildCurves();
    return true;
}

bool AttributeCurve::PasteKeyPoints(const AttributeCurve& other, const TimeKey& start, const TimeKey& end,
                                    const TimeKey& length) {
    // Copies are taken first, so pasting a curve into itself reads the points as they were.
    std::vector<std::pair<TimeKey, PointPtr>> copies;
    for (auto it = other.keyPoints.begin(); it != other.keyPoints.end(); ++it) {
        copies.emplace_back(other.keyPoints.ExactTime(it), it->second->Clone());
    }
    const TimeKey first = copies.empty() ? TimeKey(-1.0) : copies.front().first;
    const TimeKey last = copies.empty() ? TimeKey(-1.0) : copies.back().first;
    for (auto it = keyPoints.begin(); it != keyPoints.end();) {
        const TimeKey time = keyPoints.ExactTime(it);
        auto next = std::next(it);
        if (start <= time && time <= end) keyPoints.Erase(it);
        it = next;
    }
    // A positive length overrides the width of the window. Copies at 1, 2 and 5 pasted into [10,
    // 14] land at 10, 11 and 14; with length 8 they land at 10, 12 and 18.
    const TimeKey span = length > TimeKey(0.0) ? length : TimeKey(end - start);
    for (auto& [time, copy] : copies) {
        // A single pasted point lands at the start.
        const ValueKey ratio = last == first ? ValueKey(0.0) : (time - first) / (last - first);
        const TimeKey placed = ratio * span + start;
        copy->SetTime(placed);
        File(copy, placed);
    }
    RebuildCurves();
    return true;
}

void AttributeCurve::Cut(const TimeKey& start, const TimeKey& end, const SettingPtr& setting) {
    if (!keyPoints.empty()) {
        // A point is added at each border so that the curve keeps its value there. The start is
        // split first, and a border at or beyond the first or last key gets no split.
        for (auto [time, keepRight] : {std::pair{start, true}, std::pair{end, false}}) {
            auto segment = SegmentAt(time);
            if (segment == curves.end() || !(GetFirstKeyTime() < time) || !(GetLastKeyTime() > time))
                continue;
            if (PointPtr point = segment->second->SplitPointAt(time, keepRight)) {
                File(point, point->GetTime());
                // The end split then works on the segment that starts at the new start point.
                RebuildCurves();
            }
        }
    }
    // The same choice as in EffectSettingBase::ApplyCut: without curve speed the times move so
    // that start becomes 0; with it times and duration stay, and the keys outside the cut are
    // erased.
    const bool curveSpeed = setting && setting->HasBlockCurveSpeed();
    if (!curveSpeed) {
        ReplaceByTime(keyPoints, [&](const TimeKey& time) { return TimeKey(time - start); });
        duration = end - start;
    } else {
        while (!keyPoints.empty() && GetFirstKeyTime() < start) keyPoints.Erase(keyPoints.begin());
        while (!keyPoints.empty() && GetLastKeyTime() > end) keyPoints.Erase(std::prev(keyPoints.end()));
    }
    RebuildCurves();
}

void AttributeCurve::CutRebased(const TimeKey& start, const TimeKey& end, const SettingPtr& setting) {
    // Unlike Cut this adds no border points, and a curve speed leaves the curve as it is.
    // Otherwise a start of 2 moves a key from 3 to 1.
    if (setting && setting->HasBlockCurveSpeed()) return;
    ReplaceByTime(keyPoints, [&](const TimeKey& time) { return TimeKey(time - start); });
    duration = end - start;
    RebuildCurves();
}

// Expects this curve to hold points in the source's setting time and re-times them for the target
// by way of block time. Points outside the play time common to both blocks are left out, and a
// null setting leaves the curve unchanged.
void AttributeCurve::CopyValueRange(const TimeKey& newDuration, const SettingPtr& target,
                                    const SettingPtr& source, const std::shared_ptr<BlockDuration>& block) {
    if (!target || !source) return;
    const TimeKey targetPlay = target->GetBlockPlayDuration();
    const TimeKey sourcePlay = source->GetBlockPlayDuration(block);
    PointMap taken = std::move(keyPoints);
    keyPoints.clear();
    if (!taken.empty()) {
        TimeKey a = source->SettingTimeToBlockTime(taken.ExactTime(taken.begin()), block);
        TimeKey b = source->SettingTimeToBlockTime(taken.ExactTimeBefore(taken.end()), block);
        // A reversed speed curve can map the earliest key to the latest block time, so the two
        // ends are put in order.
        if (a > b) std::swap(a, b);
        // When keys reach beyond the common play time, a copy of the source's curve is cut to it,
        // so border points carry the values at the ends. GetCurve hands over ownership, which the
        // unique_ptr takes.
        if (a < TimeKey(0.0) || b > targetPlay || b > sourcePlay) {
            TimeKey from = source->BlockTimeToSettingTime(TimeKey(0.0), block);
            TimeKey to =
                source->BlockTimeToSettingTime(targetPlay < sourcePlay ? targetPlay : sourcePlay, block);
            if (from > to) std::swap(from, to);
            std::unique_ptr<AttributeCurve> clone(source->GetCurve());
            if (clone) {
                clone->Cut(from, to, source);
                taken = std::move(clone->keyPoints);
            }
        }
    }
    // The order flips when exactly one of the two blocks plays in reverse; two reversals cancel
    // out.
    const bool reversed = source->IsBlockCurveReversed(block) != target->IsBlockCurveReversed();
    for (auto& [key, point] : taken) {
        const TimeKey blockTime = source->SettingTimeToBlockTime(point->GetTime(), block);
        if (blockTime < TimeKey(0.0) || blockTime > targetPlay || blockTime > sourcePlay) continue;
        const TimeKey time = target->BlockTimeToSettingTime(blockTime);
        if (reversed) {
            // Played the other way, the left side of a point becomes its right side, so the
            // handles change places and an easing code is replaced by its reverse.
            const PairF previous = point->GetPrevControl()->GetPos();
            point->GetPrevControl()->SetPos(point->GetNextControl()->GetPos());
            point->GetNextControl()->SetPos(previous);
            const int code = point->GetIntpType();
            if (code >= easing::kLinear && code <= easing::kLastEasing)
                point->SetIntpType(ReverseEasingType(code));
        }
        point->SetTime(time);
        File(point, point->GetTime());
    }
    RebuildCurves();
    duration = newDuration;
}

// One interval of the old time line during a stretch.
struct AttributeCurve::StretchSegment {
    bool frozen = false;
    // start and end lie on the old time line; length is what the interval takes up on the new one.
    TimeKey start;
    TimeKey end;
    TimeKey length;
    KeyframeMap<std::shared_ptr<BezierPoint>> points;
};

void AttributeCurve::Stretch(StretchedInfoVec info) {
    // A record from 2 to 5 with a new duration of 3 changes nothing. If that holds for all
    // records, or the list is empty, the curve and its duration stay as they are.
    const bool changes = std::any_of(info.infos.begin(), info.infos.end(), [](const StretchedInfo& record) {
        return !(TimeKey(record.end - record.start) == record.newDuration);
    });
    if (!changes) return;

    std::vector<StretchSegment> segments;
    TimeKey pos = 0.0;
    bool flag = false;
    for (const StretchedInfo& record : info.infos) {
        // Gaps between records keep their length. With duration 10 and one record from 2 to 4 with
        // new duration 6, the segments are 0-2, 2-4 and 4-10 with lengths 2, 6 and 6, so
        // info.duration must be 14.
        if (!(pos == record.start)) segments.push_back({flag, pos, record.start, record.start - pos, {}});
        flag = record.frozen;
        segments.push_back({record.frozen, record.start, record.end, record.newDuration, {}});
        pos = record.end;
    }
    if (pos < duration) segments.push_back({flag, pos, duration, duration - pos, {}});
    if (segments.empty()) return;

    // The stretch moves and splits points in place, so it works on clones with segments of their
    // own; the curve's own points and segments come back when the new time line does not add up.
    PointMap savedPoints = keyPoints;
    CurveMap savedCurves;
    {
        std::lock_guard<std::mutex> lock(curveMutex);
        savedCurves = curves;
    }
    bool restored = false;
    auto restore = [&] {
        // restore can run twice, once before the check and again in the handler if the check
        // throws; a second run would move from the emptied copies and lose the curve.
        if (restored) return;
        restored = true;
        keyPoints = std::move(savedPoints);
        std::lock_guard<std::mutex> lock(curveMutex);
        curves = std::move(savedCurves);
    };
    try {
        PointMap clones;
        for (auto it = keyPoints.begin(); it != keyPoints.end(); ++it) {
            clones.TryEmplace(keyPoints.ExactTime(it), it->second->Clone());
        }
        keyPoints = std::move(clones);
        RebuildCurves();
        PointMap stretched;
        const TimeKey placed = StretchInto(segments, stretched);
        if (!(placed == info.duration)) restore();
        CHECK_FATAL(placed == info.duration, "Stretch Check Error.");
        keyPoints = std::move(stretched);
        duration = placed;
    } catch (...) {
        restore();
        throw;
    }
    RebuildCurves();
}

TimeKey AttributeCurve::StretchInto(std::vector<StretchSegment>& segments, PointMap& stretched) {
    std::size_t cursor = 0;
    for (auto it = keyPoints.begin(); it != keyPoints.end(); ++it) {
        const TimeKey time = keyPoints.ExactTime(it);
        // Points and segments are both in time order, so the cursor just moves forward. With
        // segments 0-2 and 2-4, a key at 2 goes to the second, unless the first has length 0 and
        // the key is marked. The last segment takes what is left.
        while (cursor + 1 < segments.size()) {
            const StretchSegment& g = segments[cursor];
            if (time < g.end || time == g.start ||
                (time == g.end && g.length == TimeKey(0.0) && it->second->IsMarked())) {
                break;
            }
            ++cursor;
        }
        segments[cursor].points.TryEmplace(time, it->second);
    }

    TimeKey placed = 0.0;
    const bool hasPoints = !keyPoints.empty();
    const TimeKey firstTime = GetFirstKeyTime();
    const TimeKey lastTime = GetLastKeyTime();
    for (StretchSegment& g : segments) {
        if (g.start == g.end) {
            if (!g.points.empty()) {
                const PointPtr& first = g.points.begin()->second;
                first->SetTime(placed);
                stretched.TryEmplace(first->GetTime(), first);
            }
            // A freeze needs a curve running across it: a key at or before the frame and one after
            // it. Otherwise no points are added.
            if (g.frozen && g.length > TimeKey(0.0) && hasPoints && firstTime <= g.start &&
                lastTime > g.start) {
                auto segment = SegmentAt(g.start);
                if (segment != curves.end()) {
                    const CurvePtr& old = segment->second;
                    // The frame may lie inside a segment, where splitting gives the point, or on a
                    // segment's end, where a clone of that end point serves instead.
                    PointPtr held = old->SplitAt(g.start);
                    if (!held && old->GetStart()->GetTime() == g.start) held = old->GetStart()->Clone();
                    if (!held && old->GetEnd()->GetTime() == g.start) held = old->GetEnd()->Clone();
                    if (held) {
                        // Two marked points with flat handles hold the value across the frozen frame.
                        held->SetTime(placed);
                        held->SetMarked(true);
                        PointPtr release = held->Clone();
                        release->SetTime(placed + g.length);
                        release->SetMarked(true);
                        held->GetNextControl()->SetPos(held->GetPos());
                        release->GetPrevControl()->SetPos(release->GetPos());
                        stretched.TryEmplace(held->GetTime(), held);
                        stretched.TryEmplace(release->GetTime(), release);
                    }
                }
            }
        } else if (g.length > TimeKey(0.0)) {
            for (auto it = g.points.begin(); it != g.points.end(); ++it) {
                const TimeKey time = g.points.ExactTime(it);
                // Linear mapping into the new span: for 2-4 with length 6 placed at 2, a key at 3
                // moves to 2 + 1 * 6 / 2 = 5.
                it->second->SetTime(placed + (time - g.start) * g.length / (g.end - g.start));
                stretched.TryEmplace(it->second->GetTime(), it->second);
            }
        } else if (!g.points.empty()) {
            const PointPtr& first = g.points.begin()->second;
            // An interval shrunk to nothing loses its points, except an unmarked one exactly at
            // its start, which moves to the current place on the new line.
            if (g.points.ExactTime(g.points.begin()) == g.start && !first->IsMarked()) {
                first->SetTime(placed);
                stretched.TryEmplace(first->GetTime(), first);
            }
        }
        placed = placed + g.length;
    }
    return placed;
}

rapidjson::Value AttributeCurve::PresetSerialize(rapidjson::Document& document, const TimeKey& start,
                                                 const TimeKey& end, const SettingPtr& setting) {
    // Cut can change points, segments and duration, so all three are saved and put back on both
    // the normal and the failing path.
    PointMap savedPoints = keyPoints;
    CurveMap savedCurves;
    {
        std::lock_guard<std::mutex> lock(curveMutex);
        savedCurves = curves;
    }
    const TimeKey savedDuration = duration;
    auto restore = [&] {
        keyPoints = std::move(savedPoints);
        duration = savedDuration;
        std::lock_guard<std::mutex> lock(curveMutex);
        curves = std::move(savedCurves);
    };
    rapidjson::Value points(rapidjson::kArrayType);
    try {
        // The cut works on clones, so the curve's own points and handles stay untouched.
        PointMap clones;
        for (auto it = keyPoints.begin(); it != keyPoints.end(); ++it) {
            clones.TryEmplace(keyPoints.ExactTime(it), it->second->Clone());
        }
        keyPoints = std::move(clones);
        RebuildCurves();
        // Without curve speed the written times count from start as 0; with it they stay on the
        // old time line. PresetUnserialize scales either form into its window.
        Cut(start, end, setting);
        for (auto& [key, point] : keyPoints)
            points.PushBack(point->Serialize(document), document.GetAllocator());
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return points;
}

void AttributeCurve::PresetUnserialize(const rapidjson::Value& value, const TimeKey& start,
                                       const TimeKey& end) {
    if (!value.IsArray()) {
        throw SerializationException("AttributeCurve Preset Unserialize failed",
                                     BV_ORIGIN("AttributeCurve::PresetUnserialize"));
    }
    // All elements are read before the curve is touched, so a malformed point throws with the
    // existing keys still in place.
    PointMap preset;
    for (const rapidjson::Value& element : value.GetArray()) {
        auto point = std::make_shared<BezierPoint>(0.0, 0.0, TimeKey(-1.0));
        point->Unserialize(element);
        preset.TryEmplace(point->GetTime(), point);
    }
    for (auto it = keyPoints.begin(); it != keyPoints.end();) {
        const TimeKey time = keyPoints.ExactTime(it);
        if (time > end) break;
        auto next = std::next(it);
        if (time >= start) keyPoints.Erase(it);
        it = next;
    }
    // An empty preset still clears the window and adds nothing.
    if (!preset.empty()) {
        const TimeKey first = preset.ExactTime(preset.begin());
        const TimeKey last = preset.ExactTimeBefore(preset.end());
        for (auto it = preset.begin(); it != preset.end(); ++it) {
            const TimeKey time = preset.ExactTime(it);
            // A single preset point lands at the start of the window.
            const ValueKey ratio = last == first ? ValueKey(0.0) : (time - first) / (last - first);
            // Preset points at 0, 1 and 4 laid into [10, 12] land at 10, 10.5 and 12.
            const TimeKey placed = start + ratio * (end - start);
            it->second->SetTime(placed);
            File(it->second, placed);
        }
    }
    RebuildCurves();
}
