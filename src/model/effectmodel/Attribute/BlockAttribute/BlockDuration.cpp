/*
 * Keeps the timing of one block and converts between its time scales: block time, source-block
 * time (the untrimmed block), file time (footage at its own length plus inserted stills), curve
 * time and source-file time. RebuildSegments lays footage and stills out as segments, filed by
 * file time and by source-block time, and the conversions look a segment up and map inside it.
 * With a speed curve the played file range is the master value, from which a rebuild derives the
 * source-block range; edits therefore set it first, then rebuild, then notify. Public edits run
 * their Do... method inside CreateCommand, which takes a snapshot for undo.
 */
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "src/model/effectmodel/MediaAttribute.h"
#include "src/model/effectmodel/VideoStream.h"
#include "src/model/effectmodel/Attribute/AttributeEvent.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSpeed.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/CopyBlockAttributeCmd.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/IBlockAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/MinimumDuration.h"
#include "src/model/effectmodel/Attribute/EffectSettingBase.h"
#include "src/model/effectmodel/Attribute/SettingValueJson.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

constexpr const char* kReader = "BlockDuration::Unserialize";

// Low is tested first, so if the limits ever cross, a time below low gives low.
TimeKey Clamp(const TimeKey& time, const TimeKey& low, const TimeKey& high) {
    if (time < low) return TimeKey(low.value);
    if (time > high) return TimeKey(high.value);
    return TimeKey(time.value);
}

// The entry with the greatest key not above the time's key, or end().
template <typename Map>
typename Map::const_iterator AtOrBefore(const Map& map, const TimeKey& time) {
    // upper_bound finds the first key above the time, so the entry wanted is the one before it. At
    // begin() there is none, and stepping back from there would be undefined behaviour.
    auto position = map.upper_bound(time);
    if (position == map.begin()) return map.end();
    return std::prev(position);
}

// Counts only the inserted time, not the footage a still covers; a plain segment gives 0.
TimeKey StillOf(const FileSegment& segment) {
    return segment.frozenFrame ? segment.frozenFrame->mInsertedDuration : TimeKey(0.0);
}

}  // namespace

// The lengths must be in place before the rebuild at the end. With a curve it derives the played
// source-block range from the valid file range; without one it builds its single segment from
// sourceBlockDuration.
BlockDuration::BlockDuration(const TimeKey& duration, bool withCurveSpeed, IBlockAttribute* owner)
    : owner(owner), defaultDuration(duration.value) {
    if (withCurveSpeed) {
        // The curve gets a plain pointer back to this block, which owns nothing, so the two do not
        // keep one another alive.
        curveSpeed = std::make_shared<BlockCurveSpeed>(duration, this);
        fileDuration = duration.value;
        validFileDuration = duration.value;
    }
    sourceBlockDuration = duration.value;
    validSourceBlockDuration = duration.value;
    auto segment = std::make_shared<FileSegment>();
    segment->sourceFileDuration = duration.value;
    segment->curveDuration = duration.value;
    segment->fileDuration = duration.value;
    segment->sourceBlockDuration = duration.value;
    fileSegments.TryEmplace(TimeKey(0.0), segment);
    sourceBlockSegments.TryEmplace(TimeKey(0.0), segment);
    RebuildSegments(true);
}

// The callbacks go first, so nothing released afterwards can send a stretch or cut notice through
// them.
BlockDuration::~BlockDuration() {
    fileStretch = {};
    blockStretch = {};
    cutCallback = nullptr;
    stretchCallback = nullptr;
    durationCallback = nullptr;
    frozenFrames.clear();
    fileSegments.clear();
    sourceBlockSegments.clear();
    curveSpeed.reset();
}

// A block has to live in a shared_ptr for Clone, which calls shared_from_this.
std::shared_ptr<BlockDuration> BlockDuration::Create(const TimeKey& duration, bool withCurveSpeed,
                                                     IBlockAttribute* owner) {
    return std::make_shared<BlockDuration>(duration, withCurveSpeed, owner);
}

// The first callback set in a slot stays: later calls fill only empty slots. ReleaseOwner empties
// all three, after which they can be set again.
void BlockDuration::SetCallbacks(CutCallback cut, StretchCallback stretch, DurationCallback durationChange) {
    if (!cutCallback) cutCallback = std::move(cut);
    if (!stretchCallback) stretchCallback = std::move(stretch);
    if (!durationCallback) durationCallback = std::move(durationChange);
}

std::shared_ptr<EventManagerSender> BlockDuration::GetEventManager() {
    return owner != nullptr ? owner->GetEventManager() : nullptr;
}

// ---- copying ----

std::shared_ptr<BlockDuration> BlockDuration::Clone(IBlockAttribute* newOwner) {
    // The copy is made with the same resource length and the same choice of curve, which are the
    // two things ValueCopy compares, so it does not refuse the copy. Callbacks and a pending
    // continuous edit stay with the original.
    std::shared_ptr<BlockDuration> self = shared_from_this();
    auto clone = std::make_shared<BlockDuration>(defaultDuration, HasCurveSpeed(), newOwner);
    clone->ValueCopy(self);
    return clone;
}

// Takes over the timing of another block but leaves this block's owner and callbacks alone. A null
// source or one of another class is ignored.
void BlockDuration::ValueCopy(const std::shared_ptr<IBlockDuration>& sourceDuration) {
    auto source = std::dynamic_pointer_cast<BlockDuration>(sourceDuration);
    if (!source) return;
    // Curve points and stills are positions in the resource, so they mean nothing on a resource of
    // another length. The block stays unchanged then.
    if (!(defaultDuration == source->defaultDuration) || HasCurveSpeed() != source->HasCurveSpeed()) {
        LOG_ERROR("BlockDuration's value copied failed: different resource type.");
        return;
    }
    // fileDuration is not copied because the rebuild at the end works it out. With a curve the
    // rebuild also derives the source-block values again from the file range, so the ones copied
    // here last only for a block without a curve.
    validFileStart = source->validFileStart;
    validFileDuration = source->validFileDuration;
    sourceBlockDuration = source->sourceBlockDuration;
    validSourceBlockStart = source->validSourceBlockStart;
    validSourceBlockDuration = source->validSourceBlockDuration;
    reversePlay = source->reversePlay;
    // The curve has to be copied before the rebuild, which maps the stills through it.
    if (curveSpeed) curveSpeed->Copy(source->curveSpeed);
    frozenFrames.clear();
    for (const auto& entry : source->frozenFrames) {
        const FrozenFrame& frame = *entry.second;
        // The stills are copied, not shared, because a rebuild and the trims write into them; a
        // shared still would let an edit of one block change the other.
        auto copy = std::make_shared<FrozenFrame>(frame);
        copy->mOwner = owner;
        frozenFrames.TryEmplace(copy->mInsertdSourceFileTime, copy);
    }
    fixedSourceTime = source->fixedSourceTime;
    RebuildSegments(true);
}

void BlockDuration::SetFrameRate(const Rational& frameRate) {
    if (!curveSpeed) return;
    const ValueKey rate = RationalToValueKey(frameRate);
    // A frame duration of 0 or a non-finite one would stall the reverse decoding plan.
    if (!rate.IsFinite() || !(rate > ValueKey(0.0))) {
        LOG_WARN("SetFrameRate: ignoring frame rate %g (%d/%d)", rate.value, frameRate.num, frameRate.den);
        return;
    }
    // Milliseconds per frame: 25 frames per second give 40.
    curveSpeed->SetFrameDuration(TimeKey(1000.0 / rate));
}

// ---- block and source-block time ----

TimeKey BlockDuration::BlockToSourceBlock(const TimeKey& t) const {
    // Reversed play starts at the end of the played range and runs down. With a played range of
    // 2000 to 5000, block time 500 is source-block time 2500 forwards and 4500 reversed. Nothing
    // is clamped here, so a time outside the block gives a position outside the played range.
    if (reversePlay) return TimeKey(PlayEnd() - t);
    return TimeKey(validSourceBlockStart + t);
}

// Undoes BlockToSourceBlock. The reversed case is the same subtraction both ways: with the played
// end at 5000, 500 gives 4500 and 4500 gives 500.
TimeKey BlockDuration::SourceBlockToBlock(const TimeKey& s) const {
    if (reversePlay) return TimeKey(PlayEnd() - s);
    return TimeKey(s - validSourceBlockStart);
}

// Stays in block time and only turns the direction: in a reversed block of 3000, 500 becomes 2500,
// and a second call gives 500 again.
TimeKey BlockDuration::MirrorPlayTime(const TimeKey& t) {
    if (reversePlay) return TimeKey(validSourceBlockDuration - t);
    return TimeKey(t.value);
}

// ---- source-block, file, curve-speed and source-file time ----

TimeKey BlockDuration::SourceBlockToFile(const TimeKey& time) const {
    // Without a curve, file and source-block time are the same scale.
    if (!curveSpeed) return TimeKey(time.value);
    // The segment lookup answers null outside the block, which the check below treats as fatal, so
    // the time is brought into range first.
    const TimeKey s = Clamp(time, TimeKey(0.0), sourceBlockDuration);
    const std::shared_ptr<FileSegment> segment = GetSegFromSourceBlockTime(s);
    CHECK_FATAL(segment != nullptr, "GetSegFromSourceBlockTime: Found none valid segment.");
    const TimeKey off = s - segment->sourceBlockStart;
    const TimeKey still = StillOf(*segment);
    // Inside the inserted part, file time runs one to one with source-block time, whatever the
    // speed.
    if (segment->frozenFrame && off <= still) return TimeKey(segment->fileStart + off);
    const TimeKey curveOff = segment->frozenFrame ? TimeKey(off - still) : off;
    // Past the still, the curve turns the remaining play time into footage. With double speed and
    // a 1000 ms still at source 4000, the tail starts at source-block 3000, curve 2000 and file
    // 5000; time 3500 is curve 2500, source 5000, and so file 5000 + 5000 - 4000 = 6000.
    return TimeKey(segment->fileStart + (segment->frozenFrame ? still : TimeKey(0.0)) +
                   curveSpeed->CurveSpeedTimeToSourceFileTime(TimeKey(segment->curveStart + curveOff)) -
                   segment->sourceFileStart);
}

// The reverse of SourceBlockToFile within a segment already found. It uses the curve unchecked, so
// callers must have one. With the tail at file 5000, source-block 3000, source 4000 and double
// speed, file 6000 is source 5000, curve 2500, and so 3000 + 2500 - 2000 = 3500.
TimeKey BlockDuration::MapFileInSegment(const FileSegment& segment, const TimeKey& f) const {
    const TimeKey off = f - segment.fileStart;
    const TimeKey still = StillOf(segment);
    if (segment.frozenFrame && off <= still) return TimeKey(segment.sourceBlockStart + off);
    const TimeKey fileOff = segment.frozenFrame ? TimeKey(off - still) : off;
    return TimeKey(segment.sourceBlockStart + (segment.frozenFrame ? still : TimeKey(0.0)) +
                   curveSpeed->SourceFileTimeToCurveSpeedTime(TimeKey(segment.sourceFileStart + fileOff)) -
                   segment.curveStart);
}

TimeKey BlockDuration::FileToSourceBlock(const TimeKey& time) const {
    if (!curveSpeed) return TimeKey(time.value);
    // getSegFromFileTime is fatal outside 0 to fileDuration, hence the clamp before it.
    const TimeKey f = Clamp(time, TimeKey(0.0), fileDuration);
    return MapFileInSegment(*getSegFromFileTime(f), f);
}

TimeKey BlockDuration::SourceBlockToCurve(const TimeKey& time, bool preferFreezeTime) const {
    if (!curveSpeed) return TimeKey(time.value);
    // This clamps to the played range, not to the whole block as SourceBlockToFile does, so
    // trimmed footage is never reached from here.
    const TimeKey s = Clamp(time, validSourceBlockStart, PlayEnd());
    const std::shared_ptr<FileSegment> segment = GetSegFromSourceBlockTime(s);
    CHECK_FATAL(segment != nullptr, "GetSegFromSourceBlockTime: Found none valid segment.");
    // The freeze time answers for the whole still segment, the footage it covers included.
    if (segment->frozenFrame && preferFreezeTime)
        return TimeKey(segment->frozenFrame->mInsertedCurveTime.value);
    // A still of 1000 starting at 2000: time 2600 is 600 in, all of it still, so the curve
    // position is the coverage start. Time 3400 is 1400 in, which leaves 400 past that start.
    TimeKey off = s - segment->sourceBlockStart;
    if (segment->frozenFrame && off.value != 0.0) {
        // Through the still the position stays at the coverage start, then follows the footage.
        off = off - std::min(off.value, StillOf(*segment).value);
    }
    return TimeKey(segment->curveStart + off);
}

// Without a curve the answer is 0, where the other conversions hand the time back unchanged.
TimeKey BlockDuration::SourceBlockToSourceFile(const TimeKey& time, bool preferFreezeTime) const {
    if (!curveSpeed) return TimeKey(0.0);
    return curveSpeed->CurveSpeedTimeToSourceFileTime(SourceBlockToCurve(time, preferFreezeTime));
}

TimeKey BlockDuration::SourceFile2SourceBlock(const TimeKey& time) const {
    if (!curveSpeed) return TimeKey(time.value);
    const TimeKey x = Clamp(time, TimeKey(0.0), defaultDuration);
    std::shared_ptr<FileSegment> segment;
    // The maps are ordered by file and source-block time, so a source time is found by walking.
    // The ranges are half-open: a still that covers nothing has an empty range and never matches,
    // and its freeze time lands on the footage that follows the still.
    for (const auto& entry : fileSegments) {
        const FileSegment& candidate = *entry.second;
        if (candidate.sourceFileStart <= x && x < candidate.SourceFileEnd()) {
            segment = entry.second;
            break;
        }
    }
    // The very end of the resource lies in no half-open range, so the last segment takes it.
    if (!segment && !fileSegments.empty()) {
        const auto& last = std::prev(fileSegments.end())->second;
        if (last->SourceFileEnd() == x) segment = last;
    }
    // Only a gap between the segments can lead here, since the time has been clamped to the
    // resource.
    CHECK_FATAL(segment != nullptr, "SourceFile2SourceBlock: Found none segment.");
    TimeKey s =
        segment->sourceBlockStart + curveSpeed->SourceFileTimeToCurveSpeedTime(x) - segment->curveStart;
    // The covered footage lies after the still.
    if (segment->frozenFrame && !(s == segment->sourceBlockStart))
        s = s + segment->frozenFrame->mInsertedDuration;
    return s;
}

// This and the three conversions below all pass through source-block time, the one place where
// trimming and reversed play are applied.
TimeKey BlockDuration::BlockTimeToFileTime(const TimeKey& time) {
    return SourceBlockToFile(BlockToSourceBlock(time));
}

TimeKey BlockDuration::FileTimeToBlockTime(const TimeKey& time) {
    return SourceBlockToBlock(FileToSourceBlock(time));
}

TimeKey BlockDuration::BlockTimeToSourceFileTime(const TimeKey& time, bool preferFreezeTime) {
    return SourceBlockToSourceFile(BlockToSourceBlock(time), preferFreezeTime);
}

TimeKey BlockDuration::SourceFileTimeToBlockTime(const TimeKey& time) {
    return SourceBlockToBlock(SourceFile2SourceBlock(time));
}

// ---- setting times ----

TimeKey BlockDuration::SettingTimeToBlockTimeByMode(const TimeKey& time, int timeMode) {
    // Mode 0 means the setting's time is file time, which does not change with the speed; other
    // modes mean source-block time. Without a curve both modes give the same result.
    if (timeMode == 0) return FileTimeToBlockTime(time);
    return SourceBlockToBlock(time);
}

TimeKey BlockDuration::BlockTimeToSettingTimeByMode(const TimeKey& time, int timeMode) {
    if (timeMode == 0) return BlockTimeToFileTime(time);
    return BlockToSourceBlock(time);
}

TimeKey BlockDuration::SettingTimeToBlockTime(const TimeKey& time,
                                              const std::shared_ptr<EffectSettingBase>& setting) {
    // Without a setting, the time is taken to be block time already.
    if (!setting) return time;
    return SettingTimeToBlockTimeByMode(time, setting->GetTimeMode());
}

TimeKey BlockDuration::BlockTimeToSettingTime(const TimeKey& time,
                                              const std::shared_ptr<EffectSettingBase>& setting) {
    if (!setting) return time;
    return BlockTimeToSettingTimeByMode(time, setting->GetTimeMode());
}

// ---- source positions ----

SourcePosition BlockDuration::BlockTimeToSourcePosition(const TimeKey& time) {
    if (!curveSpeed) return SourcePosition{TimeKey(time.value), false, TimeKey(0.0)};
    const TimeKey s = BlockToSourceBlock(time);
    const std::shared_ptr<FileSegment> segment = GetSegFromSourceBlockTime(s);
    // The time is not clamped here, so one outside the block ends in this check.
    CHECK_FATAL(segment != nullptr, "BlockTimeToSourcePosition: Found none valid segment.");
    if (segment->frozenFrame) {
        return SourcePosition{TimeKey(segment->frozenFrame->mInsertdSourceFileTime.value), true,
                              TimeKey(s - segment->sourceBlockStart)};
    }
    return SourcePosition{SourceBlockToSourceFile(s, false), false, TimeKey(0.0)};
}

TimeKey BlockDuration::SourcePositionToBlockTime(const SourcePosition& position) {
    if (!curveSpeed) return TimeKey(position.time.value);
    if (position.inFrozenFrame) {
        // For a position in a still, the time is the freeze time, which is the key of
        // frozenFrames. An unknown key is fatal.
        const std::shared_ptr<FrozenFrame> frame = GetFrozenFrame(position.time);
        const TimeKey x = frame->mSourceBlockTime + position.frozenOffset;
        // An offset outside the still has no block time, and the answer is negative. Both ends of
        // the still count as inside.
        if (x < frame->mSourceBlockTime || x > frame->mSourceBlockTime + frame->SourceBlockLength()) {
            return TimeKey(-1.0 - validSourceBlockStart);
        }
        return TimeKey(x - validSourceBlockStart);
    }
    // The coverage is half-open: its first instant is hidden, its end is shown again. A still that
    // covers nothing hides nothing.
    for (const auto& entry : frozenFrames) {
        const FrozenFrame& frame = *entry.second;
        // Footage under a still is never shown.
        if (frame.mCoverageSourceFileTime <= position.time && frame.CoverageEnd() > position.time)
            return TimeKey(-1.0);
    }
    return SourceFileTimeToBlockTime(position.time);
}

// ---- ranges and speed ----

FileRange BlockDuration::GetFileRange(const TimeKey& blockStart, TimeKey& length) {
    if (!curveSpeed) return FileRange{};
    if (length <= TimeKey(0.0)) length = validSourceBlockDuration;
    const TimeKey a = BlockTimeToFileTime(blockStart);
    const TimeKey b = BlockTimeToFileTime(TimeKey(blockStart + length));
    return FileRange{a, TimeKey(b - a), fileDuration};
}

// Starts from the source-block ends of the played range, not from block time, so the range runs
// forwards even when play is reversed.
FileRange BlockDuration::GetSourceFileRange() {
    if (!curveSpeed) return FileRange{};
    const TimeKey a =
        curveSpeed->CurveSpeedTimeToSourceFileTime(SourceBlockToCurve(validSourceBlockStart, false));
    const TimeKey b = curveSpeed->CurveSpeedTimeToSourceFileTime(SourceBlockToCurve(PlayEnd(), false));
    return FileRange{a, TimeKey(b - a), defaultDuration};
}

// Source footage played, divided by the play time that is left once the stills are taken out.
// 10000 ms of footage in a 6000 ms block with a 1000 ms still gives 10000 / 5000 = 2.
double BlockDuration::GetAverageSpeed() {
    if (!curveSpeed) return 1.0;
    const double played = GetSourceFileRange().length.value;
    const double start = validSourceBlockStart.value;
    const double end = PlayEnd().value;
    double frozen = 0.0;
    for (const auto& entry : frozenFrames) {
        // Only the part of a still that the played range shows takes play time from the footage.
        const FrozenFrame& frame = *entry.second;
        const double from = frame.mSourceBlockTime.value;
        const double to = from + frame.SourceBlockLength().value;
        // The overlap of still and played range; a still wholly outside would make it negative, so
        // it counts as 0.
        frozen += std::max(0.0, std::min(to, end) - std::max(from, start));
    }
    const TimeKey footage(validSourceBlockDuration.value - frozen);
    // When stills fill the played range no time is left for footage, and 0 is returned in place of
    // a division by zero.
    if (footage <= TimeKey(0.0)) return 0.0;
    const double speed = played / footage.value;
    return std::isfinite(speed) ? speed : 0.0;
}

bool BlockDuration::IsCurveSpeedModified() {
    return curveSpeed != nullptr && curveSpeed->IsModified();
}

// ---- segments ----

std::shared_ptr<FileSegment> BlockDuration::GetSegFromSourceBlockTime(const TimeKey& s) const {
    // A time outside the block answers null, while a hole inside the block is fatal. Callers that
    // have not clamped must test for null.
    if (s < TimeKey(0.0) || s > sourceBlockDuration) return nullptr;
    // A time on a border belongs to the later segment: with a still from 2000 to 3000, time 2000
    // finds the still and 3000 the footage after it. The end of the block falls to the last
    // segment, which is why the check below also accepts a segment's end.
    auto position = sourceBlockSegments.upper_bound(s);
    CHECK_FATAL(position != sourceBlockSegments.begin(),
                "GetSegFromSourceBlockTime: Found none valid segment.");
    const std::shared_ptr<FileSegment>& segment = std::prev(position)->second;
    CHECK_FATAL(segment->sourceBlockStart <= s && s <= segment->SourceBlockEnd(),
                "GetSegFromSourceBlockTime: Error segment.");
    return segment;
}

std::shared_ptr<FileSegment> BlockDuration::getSegFromFileTime(const TimeKey& f) const {
    // Unlike the source-block lookup, a time out of range is fatal here, not null.
    CHECK_FATAL(TimeKey(0.0) <= f && f <= fileDuration, "getSegFromFileTime: Wrong searching time.");
    auto position = fileSegments.upper_bound(f);
    CHECK_FATAL(position != fileSegments.begin(), "getSegFromFileTime: Found none valid segment.");
    const std::shared_ptr<FileSegment>& segment = std::prev(position)->second;
    CHECK_FATAL(segment->fileStart <= f && f <= segment->FileEnd(), "getSegFromFileTime: Error segment.");
    return segment;
}

// Derives the played source-block range from the played file range, so the file range must be
// right before the call. It needs a curve.
void BlockDuration::RefreshBlockDuration() {
    CHECK_FATAL(!fileSegments.empty() && !sourceBlockSegments.empty(),
                "RefreshBlockDuration: Empty segments");
    const TimeKey a = validFileStart;
    // AtOrBefore checks no upper limit: an end past the last segment is mapped from that segment,
    // where getSegFromFileTime would fail.
    const auto first = AtOrBefore(fileSegments, a);
    CHECK_FATAL(first != fileSegments.end(), "RefreshBlockDuration: Fount none valid segment.");
    const TimeKey start = MapFileInSegment(*first->second, a);
    const TimeKey b = validFileStart + validFileDuration;
    const auto second = AtOrBefore(fileSegments, b);
    CHECK_FATAL(second != fileSegments.end(), "RefreshBlockDuration: Found none valid segment.");
    const TimeKey end = MapFileInSegment(*second->second, b);
    // Double speed, a 1000 ms still at file 4000 and a played file range of 4500 to 8000: the
    // start is 500 into the still, 2500, and the end is source 7000, 3000 + 3500 - 2000 = 4500.
    // The block then plays from 2500 for 2000.
    validSourceBlockStart = start;
    validSourceBlockDuration = end - start;
    sourceBlockDuration = std::prev(fileSegments.end())->second->SourceBlockEnd();
}

// Lays plain footage and stills end to end, from the curve and frozenFrames. 10000 ms at double
// speed with a 1000 ms still at source 4000 gives file starts 0, 4000, 5000 and source-block
// starts 0, 2000, 3000, so 11000 of file time and 6000 of source-block time. Pass refresh as false
// when the played file range must be corrected before the source-block range is derived from it.
void BlockDuration::RebuildSegments(bool refresh) {
    fileSegments.clear();
    sourceBlockSegments.clear();
    // Without a curve there is no footage to place: one segment spans the block, and the file
    // values are zeroed.
    if (!curveSpeed) {
        fileDuration = 0.0;
        validFileStart = 0.0;
        validFileDuration = 0.0;
        auto segment = std::make_shared<FileSegment>();
        segment->fileDuration = sourceBlockDuration;
        segment->sourceBlockDuration = sourceBlockDuration;
        fileSegments.TryEmplace(TimeKey(0.0), segment);
        sourceBlockSegments.TryEmplace(TimeKey(0.0), segment);
        return;
    }
    const BlockCurveSpeed& curve = *curveSpeed;
    // The footage between the previous segment and `until` (source-file time).
    auto plainAfter = [&](const FileSegment& prev, const TimeKey& until) {
        auto p = std::make_shared<FileSegment>();
        p->sourceFileStart = prev.SourceFileEnd();
        p->sourceFileDuration = until - p->sourceFileStart;
        p->curveStart = curve.SourceFileTimeToCurveSpeedTime(p->sourceFileStart);
        // The curve length is the difference of two mapped ends, so it holds for a speed that
        // varies within the stretch.
        p->curveDuration = curve.SourceFileTimeToCurveSpeedTime(p->SourceFileEnd()) - p->curveStart;
        p->fileStart = prev.FileEnd();
        // File time ignores the speed, so footage keeps its source length there; in source-block
        // time it has its curve length.
        p->fileDuration = p->sourceFileDuration;
        p->sourceBlockStart = prev.SourceBlockEnd();
        p->sourceBlockDuration = p->curveDuration;
        return p;
    };
    // An empty segment stands before the first one. Its ends have to be 0 on each scale, since
    // plainAfter continues from them.
    std::shared_ptr<FileSegment> prev = std::make_shared<FileSegment>();
    for (const auto& entry : frozenFrames) {
        const std::shared_ptr<FrozenFrame>& frame = entry.second;
        // A still without length would start at the same key as the segment after it.
        CHECK_FATAL(frame->TotalLength() > TimeKey(0.0), "wrong frozen frame duration");
        std::shared_ptr<FileSegment> p = plainAfter(*prev, frame->mCoverageSourceFileTime);
        // Two stills that touch have no footage between them. Nothing is filed then, but the still
        // below takes its start from this segment's end all the same.
        if (p->sourceFileDuration > TimeKey(0.0)) {
            fileSegments.TryEmplace(p->fileStart, p);
            sourceBlockSegments.TryEmplace(p->sourceBlockStart, p);
        }
        auto f = std::make_shared<FileSegment>();
        f->sourceFileStart = frame->mCoverageSourceFileTime;
        f->sourceFileDuration = frame->mCoverageSourceFileDuration;
        f->curveStart = curve.SourceFileTimeToCurveSpeedTime(frame->mCoverageSourceFileTime);
        f->curveDuration = curve.SourceFileTimeToCurveSpeedTime(frame->CoverageEnd()) - f->curveStart;
        f->fileStart = p->FileEnd();
        // The covered footage counts at source length in file time and at curve length in
        // source-block time. A 1000 ms still covering 2000 ms at double speed is 3000 long in file
        // time and 2000 in source-block time.
        f->fileDuration = frame->mInsertedDuration + frame->mCoverageSourceFileDuration;
        f->sourceBlockStart = p->SourceBlockEnd();
        f->sourceBlockDuration = f->curveDuration + frame->mInsertedDuration;
        f->frozenFrame = frame;
        // These positions are results kept on the still for other methods, such as GetFrozenFrames
        // and DoTrimFrozenFrame. They hold until the curve, a still or the file layout changes,
        // and only a rebuild renews them.
        frame->mInsertedCurveTime = curve.SourceFileTimeToCurveSpeedTime(frame->mInsertdSourceFileTime);
        frame->mCoverageCurveTime = f->curveStart;
        frame->mCoverageCurveDuration = f->curveDuration;
        frame->mFileTime = f->fileStart;
        frame->mSourceBlockTime = f->sourceBlockStart;
        // Both maps hold the same segment object, filed under its start on the two scales.
        fileSegments.TryEmplace(f->fileStart, f);
        sourceBlockSegments.TryEmplace(f->sourceBlockStart, f);
        prev = f;
    }
    // A last still that covers the footage to its end leaves no tail. Without stills, the tail is
    // the whole resource.
    if (!(prev->frozenFrame && prev->frozenFrame->CoverageEnd() == defaultDuration)) {
        std::shared_ptr<FileSegment> tail = plainAfter(*prev, defaultDuration);
        fileSegments.TryEmplace(tail->fileStart, tail);
        sourceBlockSegments.TryEmplace(tail->sourceBlockStart, tail);
    }
    // Set before the refresh, and it replaces whatever length an edit had worked out.
    fileDuration = std::prev(fileSegments.end())->second->FileEnd();
    if (refresh) RefreshBlockDuration();
}

// The id is the still's freeze time in source-file time. Callers never get null: an unknown id is
// fatal.
std::shared_ptr<FrozenFrame> BlockDuration::GetFrozenFrame(const TimeKey& id) const {
    const auto position = frozenFrames.find(id);
    CHECK_FATAL(position != frozenFrames.end() && position->second != nullptr,
                "GetFrozenFrame: Wrong frozen ID.");
    return position->second;
}

// Removes the still from frozenFrames only. The segments still show it until the next rebuild, and
// the caller's segment keeps it readable.
void BlockDuration::EraseFrozenFrame(const std::shared_ptr<FileSegment>& segment) {
    if (!segment || !segment->frozenFrame) return;
    const auto position = frozenFrames.find(segment->frozenFrame->mInsertdSourceFileTime);
    if (position != frozenFrames.end()) frozenFrames.Erase(position);
}

// ---- queries over segments ----

bool BlockDuration::CanCut(const TimeKey& t) {
    if (t < MinimumDuration || t > validSourceBlockDuration - MinimumDuration) return false;
    if (!curveSpeed) return true;
    TimeKey s = BlockToSourceBlock(t);
    if (s < validSourceBlockStart) return false;
    // A loop, since another still may follow directly. If stills reach to the played end, no
    // footage is left to cut.
    for (auto segment = GetSegFromSourceBlockTime(s); segment && segment->frozenFrame;
         segment = GetSegFromSourceBlockTime(s)) {
        s = segment->SourceBlockEnd();
        if (s >= PlayEnd()) return false;
    }
    // The moved position is measured against the whole block here, not against the played range.
    return MinimumDuration <= s && s <= sourceBlockDuration - MinimumDuration;
}

// Makes the same walk past stills as CanCut, but answers with a block time. With a still from 2000
// to 3000 in an untrimmed forward block, 2400 becomes 3000. Where no footage follows, or the time
// is too near an end, it comes back unchanged.
TimeKey BlockDuration::SkipFrozenTime(const TimeKey& t) {
    if (t < MinimumDuration || t > validSourceBlockDuration - MinimumDuration || !curveSpeed) return t;
    TimeKey s = BlockToSourceBlock(t);
    for (auto segment = GetSegFromSourceBlockTime(s); segment && segment->frozenFrame;
         segment = GetSegFromSourceBlockTime(s)) {
        s = segment->SourceBlockEnd();
        if (s >= PlayEnd()) return t;
    }
    if (s < MinimumDuration || s > sourceBlockDuration - MinimumDuration) return t;
    return SourceBlockToBlock(s);
}

// A still can go only on footage, and only one per freeze time.
bool BlockDuration::CanAddFrozenFrame(const TimeKey& t, bool wantRest, TimeKey& rest) {
    if (!curveSpeed) return false;
    const TimeKey s = BlockToSourceBlock(t);
    if (s < validSourceBlockStart || s > PlayEnd()) return false;
    const std::shared_ptr<FileSegment> segment = GetSegFromSourceBlockTime(s);
    if (!segment || segment->frozenFrame) return false;
    // The segment is plain footage here, so no inserted time has to be taken off before the curve
    // is asked.
    const TimeKey x = curveSpeed->CurveSpeedTimeToSourceFileTime(
        TimeKey(segment->curveStart + (s - segment->sourceBlockStart)));
    if (frozenFrames.contains(x)) return false;
    // The source-block time from here to the end of this stretch of footage. It is not cut at the
    // played end, and it stays untouched when not asked for.
    if (wantRest) rest = segment->SourceBlockEnd() - s;
    return true;
}

// A still's first instant counts as inside; its end belongs to the next segment, if there is one.
// A time outside the block gives false.
bool BlockDuration::IsInFrozenFrame(const TimeKey& t) {
    const std::shared_ptr<FileSegment> segment = GetSegFromSourceBlockTime(BlockToSourceBlock(t));
    return segment != nullptr && segment->frozenFrame != nullptr;
}

std::vector<SFrozenFrame> BlockDuration::GetFrozenFrames() {
    std::vector<SFrozenFrame> frames;
    for (const auto& entry : frozenFrames) {
        const FrozenFrame& frame = *entry.second;
        SFrozenFrame record;
        record.id = frame.mInsertdSourceFileTime;
        record.duration = frame.SourceBlockLength();
        // Reversed play reaches a still at its end first. With the played end at 6000, a still
        // from 2000 to 3000 starts at block time 3000.
        record.blockStart = reversePlay ? PlayEnd() - (frame.mSourceBlockTime + record.duration)
                                        : frame.mSourceBlockTime - validSourceBlockStart;
        frames.push_back(record);
    }
    return frames;
}

// The caller sets the id and the rest is filled in. An unknown id is fatal, so there is no false
// answer.
bool BlockDuration::GetFrozenFrameInfo(SFrozenFrame& record) {
    const std::shared_ptr<FrozenFrame> frame = GetFrozenFrame(record.id);
    record.blockStart = frame->mSourceBlockTime - validSourceBlockStart;
    record.duration = frame->SourceBlockLength();
    return true;
}

// Lists the source-file stretches that must be read to play a span of block time. Both arguments
// come in as block time and go out as source-block time in ascending order, except in the two
// early returns, which leave them alone.
std::vector<std::pair<TimeKey, TimeKey>> BlockDuration::GetSourceFileRanges(TimeKey& blockStart,
                                                                            TimeKey& blockEnd) {
    using Range = std::pair<TimeKey, TimeKey>;
    if (!curveSpeed) return {Range{TimeKey(0.0), TimeKey(0.0)}};
    // A fixed source time of 0 or more replaces the whole answer by that one moment.
    if (fixedSourceTime >= TimeKey(0.0)) return {Range{fixedSourceTime, fixedSourceTime}};
    blockStart = BlockToSourceBlock(blockStart);
    blockEnd = BlockToSourceBlock(blockEnd);
    // On a reversed block the conversion swaps the order of the two ends.
    if (blockStart > blockEnd) std::swap(blockStart.value, blockEnd.value);
    const TimeKey start = blockStart;
    const TimeKey end = blockEnd;

    // Half-open, so that a border belongs to one segment only; the end of the block is let in, or
    // no segment would hold it.
    auto holds = [&](const FileSegment& segment, const TimeKey& t) {
        const TimeKey segmentEnd = segment.SourceBlockEnd();
        return (segment.sourceBlockStart <= t && t < segmentEnd) ||
               (t == segmentEnd && segmentEnd == sourceBlockDuration);
    };
    // Fits plain footage only, as it takes no inserted time off.
    auto footageAt = [&](const FileSegment& segment, const TimeKey& t) {
        return curveSpeed->CurveSpeedTimeToSourceFileTime(
            TimeKey(segment.curveStart + (t - segment.sourceBlockStart)));
    };

    std::vector<Range> ranges;
    // The source time at which the stretch now being collected began.
    TimeKey cur(0.0);
    for (const auto& entry : sourceBlockSegments) {
        const FileSegment& segment = *entry.second;
        const TimeKey segmentEnd = segment.SourceBlockEnd();
        // Segments that end at the start of the span have nothing to give, unless that point is
        // the end of the block.
        if (segmentEnd < start || (segmentEnd == start && !(segmentEnd == sourceBlockDuration))) continue;
        if (segment.sourceBlockStart > end) break;
        if (holds(segment, start)) {
            // A span that begins inside a still starts reading at its frozen picture.
            cur =
                segment.frozenFrame ? segment.frozenFrame->mInsertdSourceFileTime : footageAt(segment, start);
        }
        if (segment.frozenFrame) {
            const FrozenFrame& frame = *segment.frozenFrame;
            // A still that covers no more than 5 ms does not break the stretch, so reading runs on
            // through it. A larger one ends the stretch at the freeze time and opens the next
            // behind the covered footage: a still at 4000 covering 2000 of 10000 gives 0 to 4000
            // and 6000 to 10000.
            if (frame.mCoverageSourceFileDuration > TimeKey(5.0) || holds(segment, end)) {
                ranges.emplace_back(cur, frame.mInsertdSourceFileTime);
                cur = frame.CoverageEnd();
            }
        } else if (holds(segment, end)) {
            ranges.emplace_back(cur, footageAt(segment, end));
        }
    }
    if (!reversePlay) return ranges;

    // Backward decoding reads in chunks of 100 frames (5 s before a frame rate is known).
    const TimeKey frame = curveSpeed->GetFrameDuration();
    // A frame duration of 40 gives chunks of 4000. A value of exactly 100 counts as no frame rate
    // known.
    TimeKey chunk = frame == TimeKey(100.0) ? TimeKey(5000.0) : TimeKey(frame * ValueKey(100.0));
    // No footage has frames this short; a chunk below a millisecond would only flood the plan.
    if (chunk < TimeKey(1.0)) chunk = 1.0;
    std::vector<Range> recut;
    // The last stretch comes first and is cut from its end, with the later time first in each
    // pair. 0 to 10000 in chunks of 4000 becomes 10000 to 6000, 6000 to 2000 and 2000 to 0.
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
        const TimeKey a = range->first;
        TimeKey x = range->second;
        while (x - a > chunk) {
            recut.emplace_back(x, TimeKey(x - chunk));
            x = x - chunk;
        }
        // Equality is let through, so a stretch of a single moment, such as a lone still, is kept.
        if (x >= a) recut.emplace_back(x, a);
    }
    return recut;
}

// ---- stretch and cut notices ----

void BlockDuration::BeginStretch() {
    fileStretch.infos.clear();
    blockStretch.infos.clear();
    for (const auto& entry : fileSegments) {
        const FileSegment& segment = *entry.second;
        if (segment.frozenFrame)
            fileStretch.infos.push_back({segment.fileStart, segment.FileEnd(), TimeKey(0.0), false});
    }
    blockStretch.infos.push_back({TimeKey(0.0), sourceBlockDuration, TimeKey(0.0), false});
}

void BlockDuration::EndStretch() {
    RebuildSegments(true);
    // Only the items this bracket collected are filled: a missing begin, or more stills than
    // items, must not reach past the lists.
    std::size_t index = 0;
    for (const auto& entry : fileSegments) {
        const FileSegment& segment = *entry.second;
        if (!segment.frozenFrame) continue;
        if (index >= fileStretch.infos.size()) break;
        // Items and stills both follow file order, which is what makes the index match.
        fileStretch.infos[index++].newDuration = segment.fileDuration;
    }
    if (!blockStretch.infos.empty()) {
        StretchedInfo& item = blockStretch.infos.front();
        item.newDuration = sourceBlockDuration;
        // A block whose length did not change has no stretch to tell. If no still was recorded
        // either, NotifyStretch stays silent.
        if (item.end - item.start == sourceBlockDuration)
            blockStretch.infos.erase(blockStretch.infos.begin());
    }
    NotifyStretch(fileStretch, blockStretch);
}

// Takes the records by value and stamps them with the block's present ranges and lengths, so it
// has to be called after the rebuild. When both lists are empty the callback is not called.
void BlockDuration::NotifyStretch(StretchedInfoVec fileRecord, StretchedInfoVec blockRecord) {
    fileRecord.validStart = validFileStart;
    fileRecord.validEnd = validFileStart + validFileDuration;
    fileRecord.duration = fileDuration;
    blockRecord.validStart = validSourceBlockStart;
    blockRecord.validEnd = PlayEnd();
    blockRecord.duration = sourceBlockDuration;
    if (stretchCallback && (!fileRecord.infos.empty() || !blockRecord.infos.empty())) {
        stretchCallback(fileRecord, blockRecord);
    }
}

void BlockDuration::NotifyCut(const CutInfo& fileRecord, const CutInfo& blockRecord) {
    if (cutCallback) cutCallback(CutInfo(fileRecord), CutInfo(blockRecord));
}

// ---- JSON ----

rapidjson::Value BlockDuration::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    if (curveSpeed) object.AddMember("curveSpeed", curveSpeed->Serialize(document), allocator);
    object.AddMember("defaultDuration", defaultDuration.value, allocator);
    object.AddMember("fileDuration", fileDuration.value, allocator);
    object.AddMember("validFileStart", validFileStart.value, allocator);
    object.AddMember("validFileDuration", validFileDuration.value, allocator);
    object.AddMember("sourceBlockDuration", sourceBlockDuration.value, allocator);
    object.AddMember("validSourceBlockStart", validSourceBlockStart.value, allocator);
    object.AddMember("validSourceBlockDuration", validSourceBlockDuration.value, allocator);
    object.AddMember("reversePlay", reversePlay, allocator);
    rapidjson::Value frames(rapidjson::kArrayType);
    for (const auto& entry : frozenFrames) {
        const FrozenFrame& frame = *entry.second;
        rapidjson::Value item(rapidjson::kObjectType);
        item.AddMember("mInsertdSourceFileTime", frame.mInsertdSourceFileTime.value, allocator);
        item.AddMember("mInsertedDuration", frame.mInsertedDuration.value, allocator);
        item.AddMember("mCoverageSourceFileTime", frame.mCoverageSourceFileTime.value, allocator);
        item.AddMember("mCoverageSourceFileDuration", frame.mCoverageSourceFileDuration.value, allocator);
        frames.PushBack(item, allocator);
    }
    object.AddMember("frozenframes", frames, allocator);
    return object;
}

// Failures are thrown, so the only return value is true. The owner's callbacks hear of the new
// timing after the commit, not before.
bool BlockDuration::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject())
        throw SerializationException("BlockDuration Unserialize: main is not object.", BV_ORIGIN(kReader));
    // Everything is read into a working block of the same kind; this block changes only once the
    // whole object has been read and rebuilt.
    BlockDuration work(defaultDuration, HasCurveSpeed(), owner);
    if (curveSpeed) {
        const rapidjson::Value* curve = settingjson::Find(value, "curveSpeed");
        if (curve == nullptr) {
            throw SerializationException("BlockDuration Unserialize: main lost curve infomation.",
                                         BV_ORIGIN(kReader));
        }
        // An incomplete curve object is skipped by the curve reader; the block keeps its curve then.
        work.curveSpeed->Copy(curveSpeed);
        work.curveSpeed->Unserialize(*curve);
    }
    // The order matters: the lines below read members by index.
    const char* names[] = {"fileDuration",        "validFileStart",        "validFileDuration",
                           "sourceBlockDuration", "validSourceBlockStart", "validSourceBlockDuration",
                           "reversePlay"};
    const rapidjson::Value* members[7];
    for (int i = 0; i < 7; ++i) {
        members[i] = settingjson::Find(value, names[i]);
        if (members[i] == nullptr) {
            throw SerializationException("BlockDuration Unserialize: main lost key infomation.",
                                         BV_ORIGIN(kReader));
        }
    }
    // With a curve, only the played file range among these times has a lasting effect, because the
    // rebuild derives the other lengths again. Without a curve it is the source-block values that
    // count.
    work.fileDuration = settingjson::ToNumber(*members[0], names[0], kReader);
    work.validFileStart = settingjson::ToNumber(*members[1], names[1], kReader);
    work.validFileDuration = settingjson::ToNumber(*members[2], names[2], kReader);
    work.sourceBlockDuration = settingjson::ToNumber(*members[3], names[3], kReader);
    work.validSourceBlockStart = settingjson::ToNumber(*members[4], names[4], kReader);
    work.validSourceBlockDuration = settingjson::ToNumber(*members[5], names[5], kReader);
    work.reversePlay = settingjson::ToBool(*members[6]);

    work.frozenFrames.clear();
    // The list may be missing, which leaves the block without stills. Within a still all four
    // members are required.
    if (const rapidjson::Value* frames = settingjson::Find(value, "frozenframes")) {
        settingjson::RequireArray(*frames, "frozenframes", kReader);
        const char* frameNames[] = {"mInsertdSourceFileTime", "mInsertedDuration", "mCoverageSourceFileTime",
                                    "mCoverageSourceFileDuration"};
        for (const rapidjson::Value& element : frames->GetArray()) {
            if (!element.IsObject()) {
                throw SerializationException("BlockDuration Unserialize: frozenObj is not object.",
                                             BV_ORIGIN(kReader));
            }
            double times[4];
            for (int i = 0; i < 4; ++i) {
                const rapidjson::Value* member = settingjson::Find(element, frameNames[i]);
                if (member == nullptr) {
                    throw SerializationException("BlockDuration Unserialize: frozenObj lost key infomation.",
                                                 BV_ORIGIN(kReader));
                }
                times[i] = settingjson::ToNumber(*member, frameNames[i], kReader);
            }
            // The still gets this block's owner from the start, since CommitFrom moves it over as
            // it is.
            auto frame = std::make_shared<FrozenFrame>(owner, TimeKey(times[0]), TimeKey(times[1]));
            frame->mCoverageSourceFileTime = times[2];
            frame->mCoverageSourceFileDuration = times[3];
            // A still of no length would end the rebuild half-way; refuse it before anything changes.
            CHECK_FATAL(frame->TotalLength() > TimeKey(0.0), "wrong frozen frame duration");
            work.frozenFrames.TryEmplace(frame->mInsertdSourceFileTime, frame);
        }
    }
    // Stills lie on the footage in freeze-time order without overlapping; anything else would
    // leave segments that run backwards or past the resource.
    TimeKey covered(0.0);
    // `covered` is the end of the footage hidden so far, and the next still may not begin its
    // coverage before it. A still covering 4000 to 6000 followed by one covering from 5000 is
    // refused.
    for (const auto& entry : work.frozenFrames) {
        const FrozenFrame& frame = *entry.second;
        const bool onFootage =
            TimeKey(0.0) <= frame.mInsertdSourceFileTime && frame.mInsertdSourceFileTime <= defaultDuration &&
            TimeKey(0.0) <= frame.mInsertedDuration && TimeKey(0.0) <= frame.mCoverageSourceFileDuration &&
            covered <= frame.mCoverageSourceFileTime && frame.CoverageEnd() <= defaultDuration;
        if (!onFootage) {
            throw SerializationException("BlockDuration Unserialize: frozen frame lies outside the footage.",
                                         BV_ORIGIN(kReader));
        }
        covered = frame.CoverageEnd();
    }
    // The rebuild has to come before the range test, which compares against the lengths it works
    // out.
    work.RebuildSegments(true);
    // A played range reaching outside the block would leave conversions without a segment.
    const TimeKey zero(0.0);
    const bool inside = curveSpeed
                            ? zero <= work.validFileStart && zero <= work.validFileDuration &&
                                  work.validFileStart + work.validFileDuration <= work.fileDuration
                            : zero <= work.validSourceBlockStart && zero <= work.validSourceBlockDuration &&
                                  work.PlayEnd() <= work.sourceBlockDuration;
    if (!inside) {
        throw SerializationException("BlockDuration Unserialize: played range lies outside the block.",
                                     BV_ORIGIN(kReader));
    }
    CommitFrom(work);

    // Reported as one stretch from the resource's own length to the length just read, on both
    // scales.
    StretchedInfoVec fileRecord;
    fileRecord.infos.push_back({TimeKey(0.0), defaultDuration, fileDuration, false});
    StretchedInfoVec blockRecord;
    blockRecord.infos.push_back({TimeKey(0.0), defaultDuration, sourceBlockDuration, false});
    NotifyStretch(fileRecord, blockRecord);
    return true;
}

// Takes over a finished working block, which must not be used afterwards because its maps are
// moved out. The curve is copied into the existing one instead: the working curve was made with a
// pointer to the working block, which is about to go.
void BlockDuration::CommitFrom(BlockDuration& work) {
    if (curveSpeed) curveSpeed->Copy(work.curveSpeed);
    fileDuration = work.fileDuration;
    validFileStart = work.validFileStart;
    validFileDuration = work.validFileDuration;
    sourceBlockDuration = work.sourceBlockDuration;
    validSourceBlockStart = work.validSourceBlockStart;
    validSourceBlockDuration = work.validSourceBlockDuration;
    reversePlay = work.reversePlay;
    frozenFrames = std::move(work.frozenFrames);
    fileSegments = std::move(work.fileSegments);
    sourceBlockSegments = std::move(work.sourceBlockSegments);
}

// ---- commands and continuous edits ----

namespace {

// The owner as the concrete block the snapshots need; empty without one.
std::shared_ptr<BlockAttribute> OwnerBlock(IBlockAttribute* owner) {
    // The cast of a null owner gives null, so a block without an owner needs no test of its own.
    // The shared pointer keeps the owner alive while an edit runs.
    auto* block = dynamic_cast<BlockAttribute*>(owner);
    return block != nullptr ? block->shared_from_this() : nullptr;
}

// The flag tells whether the block's length may change: the reverse commands and continuous edits
// pass false, the cut, trim, duration and still commands pass true.
std::shared_ptr<AttributeEvent> NewDurationEvent(bool eventFlag) {
    auto event = std::make_shared<AttributeEvent>();
    event->SetAllAffected();
    event->affectBlockDuration = eventFlag;
    return event;
}

// These two stand for "no limit" in the trim ranges. They are finite, so Mirror can negate them.
constexpr double kLowest = std::numeric_limits<double>::lowest();
constexpr double kHighest = std::numeric_limits<double>::max();

BlockSide Opposite(BlockSide side) {
    return side == BlockSide::Left ? BlockSide::Right : BlockSide::Left;
}

// Turns a range of movements around for reversed play: -500 to 2000 becomes -2000 to 500. The old
// low is kept aside because the first assignment overwrites it.
void Mirror(TimeKey& low, TimeKey& high) {
    const double oldLow = low.value;
    low = TimeKey(-high.value);
    high = TimeKey(-oldLow);
}

}  // namespace

// For an owner that is going away; a call from any other block is ignored. Once the owner is
// cleared, commands find no block and return null.
void BlockDuration::ReleaseOwner(IBlockAttribute* block) {
    if (owner != block) return;
    owner = nullptr;
    cutCallback = nullptr;
    stretchCallback = nullptr;
    durationCallback = nullptr;
    for (auto& entry : frozenFrames)
        if (entry.second->mOwner == block) entry.second->mOwner = nullptr;
    // A second pass, because a still erased from frozenFrames stays in the segments until the next
    // rebuild.
    for (auto& entry : fileSegments)
        if (entry.second->frozenFrame && entry.second->frozenFrame->mOwner == block)
            entry.second->frozenFrame->mOwner = nullptr;
}

// Runs an edit and wraps the state before it into an undo command. Null means that there is no
// owner or that the worker refused.
std::shared_ptr<CopyBlockAttributeCmd> BlockDuration::CreateCommand(Worker worker, std::string name,
                                                                    bool eventFlag) {
    CHECK_FATAL(static_cast<bool>(worker), "CreateCommand: None fun.");
    std::shared_ptr<BlockAttribute> block = OwnerBlock(owner);
    if (!block) {
        LOG_WARN("BlockDuration %s: the duration has no owning block; nothing changed.", name.c_str());
        return nullptr;
    }
    // The snapshot must be taken before the worker runs, as it is what an undo goes back to.
    auto snapshot = std::dynamic_pointer_cast<BlockAttribute>(block->Clone(nullptr));
    try {
        // On false the snapshot is dropped, not put back, so a worker may return false only while
        // it has changed nothing. A worker that returns true gives a command even if nothing
        // moved, as with a trim by 0.
        if (!worker()) return nullptr;
    } catch (...) {
        // A failed edit leaves no half-edited block behind: the snapshot goes back, effects included.
        if (snapshot) block->CopyFrom(snapshot);
        throw;
    }
    return std::make_shared<CopyBlockAttributeCmd>(block->GetEventManager(), NewDurationEvent(eventFlag),
                                                   block, snapshot, std::move(name));
}

std::shared_ptr<CopyBlockAttributeCmd> BlockDuration::SetReverse(bool reverse) {
    // The lambda may hold a plain `this`, since CreateCommand runs it before returning and does
    // not hand it to the command.
    return CreateCommand([this, reverse] { return DoSetReverse(reverse); }, "BlockDuration::SetReverse",
                         false);
}

std::shared_ptr<CopyBlockAttributeCmd> BlockDuration::ResetReverse() {
    return CreateCommand([this] { return DoResetReverse(); }, "BlockDuration::ResetReverse", false);
}

// Opens an edit made of many small steps that shall undo as one. The snapshot taken here is the
// state to go back to.
void BlockDuration::BeginContinuousSetting(const std::string& name) {
    std::shared_ptr<BlockAttribute> block = OwnerBlock(owner);
    if (!block) {
        LOG_WARN("BlockDuration continuous setting %s: the duration has no owning block.", name.c_str());
        return;
    }
    std::shared_ptr<BlockAttribute> snapshot;
    if (continuousEdit) {
        LOG_WARN("Last continous setting is not finished: %s, new: %s", continuousEdit->name.c_str(),
                 name.c_str());
        // An edit that was never ended keeps its older snapshot under the new name, so undoing
        // goes back to before the first of the two.
        snapshot = continuousEdit->snapshot;
    } else {
        snapshot = std::dynamic_pointer_cast<BlockAttribute>(block->Clone(nullptr));
    }
    continuousEdit = PendingBlockEdit{name, std::move(snapshot)};
}

std::shared_ptr<CopyBlockAttributeCmd> BlockDuration::EndContinuousSetting(bool keep) {
    std::optional<PendingBlockEdit> edit = std::move(continuousEdit);
    // A moved-from optional still counts as holding a value, so it is emptied by hand; otherwise
    // the next begin would take this edit for an unfinished one.
    continuousEdit.reset();
    std::shared_ptr<BlockAttribute> block = OwnerBlock(owner);
    if (!edit || !block) {
        if (owner == nullptr) LOG_WARN("BlockDuration continuous setting: the duration has no owning block.");
        return nullptr;
    }
    auto command =
        std::make_shared<CopyBlockAttributeCmd>(block->GetEventManager(), NewDurationEvent(false), block,
                                                std::move(edit->snapshot), std::move(edit->name));
    // To keep the edit, the caller gets the command. To drop it, the same command is undone here
    // at once and null comes back.
    if (keep) return command;
    command->Undo();
    return nullptr;
}

// ---- trim limits, reverse play, curve reset ----

void BlockDuration::GetTrimRange(BlockSide side, TimeKey& low, TimeKey& high) {
    // Limits are worked out for the edge in source order and turned round at the end. The left
    // edge of a reversed block is the right edge of its footage.
    const BlockSide edge = reversePlay ? Opposite(side) : side;
    if (!HasCurveSpeed()) {
        // Without footage nothing limits how far the block may grow; only shrinking stops, at
        // MinimumDuration.
        if (edge == BlockSide::Left) {
            low = TimeKey(kLowest);
            high = sourceBlockDuration - MinimumDuration;
        } else {
            low = MinimumDuration - sourceBlockDuration;
            high = TimeKey(kHighest);
        }
        return;
    }
    if (edge == BlockSide::Left) {
        // The edge may go back as far as trimmed material reaches and forward until
        // MinimumDuration is left. With 1000 to 5000 played of 6000, the left edge may move from
        // -1000 to 4000 less the minimum, and the right edge from the minimum less 4000 up to
        // 1000.
        low = TimeKey(-validSourceBlockStart.value);
        high = validSourceBlockDuration - MinimumDuration;
    } else {
        low = MinimumDuration - validSourceBlockDuration;
        high = sourceBlockDuration - PlayEnd();
    }
    if (reversePlay) Mirror(low, high);
}

// Works out how far an edge of a still may move, in block direction. Without a curve there are no
// stills to trim, and both limits are 0.
void BlockDuration::GetFrozenFrameTrimRange(const TimeKey& id, BlockSide side, TimeKey& low, TimeKey& high,
                                            bool limitToNeighbour) {
    if (!HasCurveSpeed()) {
        low = TimeKey(0.0);
        high = TimeKey(0.0);
        return;
    }
    const BlockSide edge = reversePlay ? Opposite(side) : side;
    // One frame of the block's video, in whole milliseconds; 10 ms without a video stream.
    double frame = 10.0;
    if (owner != nullptr) {
        if (std::shared_ptr<MediaAttribute> video = owner->GetAttribute("VideoAttribute")) {
            if (auto stream = std::dynamic_pointer_cast<VideoStream>(video->GetStream())) {
                // 30 frames per second give 33.33, cut to 33. A rate of 0 or a non-finite one
                // keeps the 10 ms.
                const double rate = RationalToValueKey(stream->framerate).value;
                if (rate > 0.0 && std::isfinite(rate)) frame = std::trunc(1000.0 / rate);
            }
        }
    }
    const TimeKey d(frame);
    std::shared_ptr<FrozenFrame> still = GetFrozenFrame(id);
    auto position = sourceBlockSegments.end();
    // The segment's place in the map is needed, not just the segment, because the right-hand limit
    // looks at its neighbour.
    for (auto it = sourceBlockSegments.begin(); it != sourceBlockSegments.end(); ++it) {
        if (it->second->frozenFrame == still) {
            position = it;
            break;
        }
    }
    CHECK_FATAL(position != sourceBlockSegments.end(), "Segment Search Error.");
    const FileSegment& segment = *position->second;
    const TimeKey stillEnd =
        still->mSourceBlockTime + still->mInsertedDuration + still->mCoverageCurveDuration;
    if (edge == BlockSide::Left) {
        // Moving the left edge out only inserts more still, so it has no limit. Moving it in must
        // leave one frame of inserted time and one frame of the still before the played end.
        low = TimeKey(kLowest);
        high =
            std::min((still->mInsertedDuration - d).value, (PlayEnd() - still->mSourceBlockTime - d).value);
    } else {
        // The right edge may eat into inserted and covered time alike, down to one frame of the
        // whole segment, and the still must end at least one frame after the played start.
        low = std::max((d - segment.sourceBlockDuration).value, (validSourceBlockStart - stillEnd + d).value);
        if (!limitToNeighbour) {
            high = TimeKey(kHighest);
        } else {
            // With the neighbour as limit, the still may grow over the footage right after it, but
            // not over another still and not past the played end. A still ending at 3000 with 3000
            // of footage behind it and a played end of 5000 may grow by 2000.
            high = TimeKey(0.0);
            auto next = std::next(position);
            if (next != sourceBlockSegments.end() && !next->second->frozenFrame)
                high = next->second->sourceBlockDuration;
            if (stillEnd + high > PlayEnd()) high = PlayEnd() - stillEnd;
        }
    }
    if (reversePlay) Mirror(low, high);
}

// Only the flag changes. Segments and ranges stay in source order, and the conversions apply the
// direction. Asking for the direction already set returns false, so no command is made.
bool BlockDuration::DoSetReverse(bool reverse) {
    if (!HasCurveSpeed() || reversePlay == reverse) return false;
    reversePlay = reverse;
    return true;
}

bool BlockDuration::DoResetReverse() {
    if (!HasCurveSpeed() || !reversePlay) return false;
    reversePlay = false;
    return true;
}

bool BlockDuration::ResetCurveSpeed() {
    if (!HasCurveSpeed()) return false;
    // The curve's reset brackets its own stretch when it changes anything; a second bracket here
    // would tell the settings the same stretch twice.
    curveSpeed->Reset();
    return true;
}

// ---- cut, trim and play duration ----

std::shared_ptr<CopyBlockAttributeCmd> BlockDuration::Cut(const TimeKey& blockTime, BlockSide side) {
    // The side names the part that stays: Left keeps what plays before the cut.
    return CreateCommand([this, blockTime, side] { return DoCut(blockTime, side); }, "BlockDuration::Cut",
                         true);
}

std::shared_ptr<CopyBlockAttributeCmd> BlockDuration::Trim(BlockSide side, const TimeKey& delta) {
    // A positive delta moves the chosen edge later in block time, a negative one earlier;
    // GetTrimRange gives the limits.
    return CreateCommand([this, side, delta] { return DoTrim(side, delta); }, "BlockDuration::Trim", true);
}

std::shared_ptr<CopyBlockAttributeCmd> BlockDuration::SetPlayDuration(const TimeKey& duration) {
    // Reaches the new length by changing the speed and scaling the stills; the footage played
    // stays the same.
    return CreateCommand([this, duration] { return DoSetPlayDuration(duration); },
                         "BlockDuration::SetPlayDuration", true);
}

// A last test on the results of an edit: none of the four played-range values may be negative.
void BlockDuration::CheckCutResult() const {
    const TimeKey zero(0.0);
    CHECK_FATAL(validSourceBlockStart >= zero && validSourceBlockDuration >= zero && validFileStart >= zero &&
                    validFileDuration >= zero,
                "Cut Result Error.");
}

// Drops one side of the played range at a block time. Material already trimmed away on the kept
// side stays available, and stills on the dropped side go with it.
bool BlockDuration::DoCut(const TimeKey& blockTime, BlockSide side) {
    if (!CanCut(blockTime)) return false;
    TimeKey s = BlockToSourceBlock(blockTime);
    // In a reversed block, the part that plays first lies at the end of the footage.
    if (reversePlay) side = Opposite(side);
    if (curveSpeed) {
        // A cut never splits a still: it moves to the still's end.
        for (auto segment = GetSegFromSourceBlockTime(s);
             segment && segment->frozenFrame && s < sourceBlockDuration;
             segment = GetSegFromSourceBlockTime(s))
            s = segment->SourceBlockEnd();
    }
    const TimeKey playEnd = PlayEnd();
    const bool left = side == BlockSide::Left;
    // `head` is how far the played start moves up and `tail`, zero or negative, how far the end
    // moves back. `margin` is the trimmed time on the side that stays and `kept` the play length
    // left. Playing 1000 to 5000 of 6000 and cutting at 3500: Left gives tail -1500, margin 1000,
    // kept 2500; Right gives head 2500, margin 1000, kept 1500.
    const TimeKey head = left ? TimeKey(0.0) : TimeKey(s - validSourceBlockStart);
    const TimeKey tail = left ? TimeKey(s - playEnd) : TimeKey(0.0);
    const TimeKey margin = left ? validSourceBlockStart : TimeKey(sourceBlockDuration - playEnd);
    const TimeKey kept = left ? TimeKey(s - validSourceBlockStart) : TimeKey(playEnd - s);
    // A cut on the played edge removes nothing and counts as done, without any notice.
    if (head == TimeKey(0.0) && tail == TimeKey(0.0)) return true;

    if (!curveSpeed) {
        const CutInfo record{TimeKey(0.0), playEnd, head, TimeKey(playEnd + tail), false};
        // The length left becomes the whole block, counted from 0 again: 4000 cut at 1500 keeping
        // the right side leaves 2500.
        sourceBlockDuration = sourceBlockDuration + tail - head;
        validSourceBlockStart = 0.0;
        validSourceBlockDuration = sourceBlockDuration;
        RebuildSegments(true);
        NotifyCut(record, record);
        return true;
    }

    // These must be read now, because dropping stills and cutting the curve change the mappings.
    const TimeKey sourceStart = SourceBlockToSourceFile(validSourceBlockStart, false);
    const TimeKey sourceEnd = SourceBlockToSourceFile(playEnd, false);
    const TimeKey newStart = validSourceBlockStart + head;
    const TimeKey newEnd = playEnd + tail;
    const TimeKey cutCurve = SourceBlockToCurve(s, false);

    // The stills of the part that goes; their inserted time leaves both timelines.
    std::vector<std::shared_ptr<FileSegment>> dropped;
    if (left) {
        // Walks back from the end while segments start at or after the new end; inserting at the
        // front keeps them in time order.
        for (auto it = sourceBlockSegments.end(); it != sourceBlockSegments.begin();) {
            --it;
            if (!(it->second->sourceBlockStart >= newEnd)) break;
            dropped.insert(dropped.begin(), it->second);
        }
    } else {
        for (const auto& entry : sourceBlockSegments) {
            if (!(entry.second->SourceBlockEnd() <= newStart)) break;
            dropped.push_back(entry.second);
        }
    }
    StretchedInfoVec fileItems;
    StretchedInfoVec blockItems;
    for (const auto& segment : dropped) {
        // Plain footage in the list needs no handling here, since the curve's cut below takes it
        // away.
        if (!segment->frozenFrame) continue;
        const TimeKey inserted = segment->frozenFrame->mInsertedDuration;
        EraseFrozenFrame(segment);
        // A still that only covers footage inserted no time, so no length disappears with it.
        if (inserted > TimeKey(0.0)) {
            fileItems.infos.push_back(
                {segment->fileStart, TimeKey(segment->fileStart + inserted), TimeKey(0.0), false});
            blockItems.infos.push_back({segment->sourceBlockStart,
                                        TimeKey(segment->sourceBlockStart + inserted), TimeKey(0.0), false});
        }
    }
    if (!fileItems.infos.empty()) {
        // Rebuilt without a refresh, since the played file range still counts the dropped stills.
        // It is corrected below, and RefreshBlockDuration then derives the source-block range.
        RebuildSegments(false);
        const TimeKey tailLength = defaultDuration - sourceEnd;
        if (left) {
            // With the stills behind the cut gone, only plain footage follows the old played end,
            // and in file time that is as long as in the source. The end is therefore fileDuration
            // less that tail.
            validFileDuration = (fileDuration - validFileStart) - tailLength;
        } else {
            // From the played length comes off only what each dropped still had inside the played
            // range: one that ended before the start takes nothing, one across the start just the
            // part after it.
            for (const StretchedInfo& item : fileItems.infos) {
                if (item.end <= validFileStart) continue;
                if (item.start >= validFileStart)
                    validFileDuration = validFileDuration - (item.end - item.start);
                else
                    validFileDuration = validFileDuration - (item.end - validFileStart);
            }
            // No still is left before the old start, so file time equals source-file time there.
            validFileStart = sourceStart;
        }
        RefreshBlockDuration();
        NotifyStretch(fileItems, blockItems);
    }

    // On a right cut the removed span ends at the curve time: the stills in front are gone by now,
    // so source-block time and curve time agree up to the cut.
    StretchedInfo removed = left ? StretchedInfo{s, sourceBlockDuration, TimeKey(0.0), false}
                                 : StretchedInfo{TimeKey(0.0), cutCurve, TimeKey(0.0), false};
    curveSpeed->Cut(cutCurve, side, true);
    RebuildSegments(true);
    // The refresh in the rebuild worked from the range before the cut, so both values are set
    // again. A left cut leaves the start where it was; a right cut changes the front, so the start
    // is counted back from the block's new end.
    validSourceBlockStart = left ? margin : TimeKey(sourceBlockDuration - margin - kept);
    validSourceBlockDuration = kept;
    // The file range follows from the new source-block range, so that later rebuilds start from
    // matching values.
    validFileStart = SourceBlockToFile(validSourceBlockStart);
    validFileDuration = SourceBlockToFile(PlayEnd()) - validFileStart;
    // What is left of the removed side once the cut is done.
    removed.newDuration = left ? TimeKey(sourceBlockDuration - PlayEnd()) : validSourceBlockStart;
    StretchedInfoVec removedItems;
    removedItems.infos.push_back(removed);
    NotifyStretch(StretchedInfoVec{}, removedItems);
    // Sent after the stretch notices, when all ranges have their final values. The closing flag is
    // false for a cut and true for a trim.
    NotifyCut(
        {TimeKey(0.0), fileDuration, validFileStart, TimeKey(validFileStart + validFileDuration), false},
        {TimeKey(0.0), sourceBlockDuration, validSourceBlockStart, PlayEnd(), false});
    CheckCutResult();
    return true;
}

// Moves one edge of the played range. With a curve, the footage and stills stay as they are and
// only the window shifts, so a trim can be taken back by trimming the other way.
bool BlockDuration::DoTrim(BlockSide side, const TimeKey& requested) {
    TimeKey low;
    TimeKey high;
    GetTrimRange(side, low, high);
    if (requested < low || requested > high) return false;
    if (requested == TimeKey(0.0)) return true;
    TimeKey delta = requested;
    // Limits are tested in block direction first; after that both edge and sign turn, because
    // block time runs against the footage.
    if (reversePlay) {
        delta = TimeKey(-delta.value);
        side = Opposite(side);
    }
    const bool left = side == BlockSide::Left;
    const TimeKey playEnd = PlayEnd();
    if (!curveSpeed) {
        // The record's new start is below 0 when the left edge moves out: a block of 4000 trimmed
        // by -500 on the left gives -500 to 4000, so a length of 4500.
        const CutInfo record{TimeKey(0.0), playEnd, left ? delta : TimeKey(0.0),
                             TimeKey(playEnd + (left ? TimeKey(0.0) : delta)), true};
        sourceBlockDuration = record.end - record.start;
        validSourceBlockDuration = sourceBlockDuration;
        RebuildSegments(true);
        NotifyCut(record, record);
        return true;
    }
    const TimeKey head = left ? delta : TimeKey(0.0);
    const TimeKey tail = left ? TimeKey(0.0) : delta;
    // The old lengths are taken down before the change; the new range is filled in after the
    // rebuild.
    CutInfo fileRecord{TimeKey(0.0), fileDuration, TimeKey(0.0), TimeKey(0.0), true};
    CutInfo blockRecord{TimeKey(0.0), validSourceBlockDuration, TimeKey(0.0), TimeKey(0.0), true};
    // Playing 1000 to 5000, a left trim by 500 gives a start of 1500 and a length of 3500.
    validSourceBlockStart = validSourceBlockStart + head;
    validSourceBlockDuration = validSourceBlockDuration + tail - head;
    // The file range has to be set before the rebuild, which derives the source-block range from
    // it again.
    validFileStart = SourceBlockToFile(validSourceBlockStart);
    validFileDuration = SourceBlockToFile(PlayEnd()) - validFileStart;
    RebuildSegments(true);
    fileRecord.start = validFileStart;
    fileRecord.end = validFileStart + validFileDuration;
    blockRecord.start = validSourceBlockStart;
    blockRecord.end = PlayEnd();
    NotifyCut(fileRecord, blockRecord);
    CheckCutResult();
    return true;
}

bool BlockDuration::DoSetPlayDuration(const TimeKey& duration) {
    // Below the shortest block a stretch would drive the speed towards infinity or below zero.
    if (duration < MinimumDuration || !std::isfinite(duration.value)) return false;
    if (duration == validSourceBlockDuration) return false;
    if (!curveSpeed) {
        StretchedInfoVec blockItems;
        blockItems.infos.push_back({TimeKey(0.0), sourceBlockDuration, duration, false});
        sourceBlockDuration = duration;
        validSourceBlockStart = 0.0;
        validSourceBlockDuration = duration;
        RebuildSegments(true);
        NotifyStretch(StretchedInfoVec{}, blockItems);
        return true;
    }
    // The factor by which play time grows: from 3000 to 6000 it is 2. The base speed is divided by
    // it and the stills multiplied.
    const double r = duration.value / validSourceBlockDuration.value;
    TimeKey newStart = validFileStart;
    TimeKey newEnd = validFileStart + validFileDuration;
    const TimeKey oldEnd = newEnd;
    StretchedInfoVec fileItems;
    // File time does not change with the speed, so only the stills move the edges of the played
    // file range. Each edge shifts by the inserted time lying before it, times r - 1. With r at 2
    // and a 1000 ms still at 4000 in a range of 0 to 11000, the end moves to 12000.
    for (auto& entry : frozenFrames) {
        FrozenFrame& frame = *entry.second;
        // The file time left by the last rebuild; it stays the old position throughout the loop,
        // even after earlier stills have grown.
        const TimeKey ft = frame.mFileTime;
        const TimeKey inserted = frame.mInsertedDuration;
        if (ft < validFileStart && !(inserted == TimeKey(0.0))) {
            // An edge that lies inside a still counts only the part of the still before it.
            const double part =
                ft + inserted <= validFileStart ? inserted.value : (validFileStart - ft).value;
            newStart = TimeKey(newStart.value + part * (r - 1.0));
        }
        if (ft < oldEnd && !(inserted == TimeKey(0.0))) {
            const double part = ft + inserted <= oldEnd ? inserted.value : (oldEnd - ft).value;
            newEnd = TimeKey(newEnd.value + part * (r - 1.0));
        }
        fileItems.infos.push_back({ft, TimeKey(ft + inserted), TimeKey(inserted.value * r), false});
        frame.mInsertedDuration = TimeKey(inserted.value * r);
    }
    StretchedInfoVec blockItems;
    blockItems.infos.push_back(
        {TimeKey(0.0), sourceBlockDuration, TimeKey(sourceBlockDuration.value * r), false});
    // Play time is inversely proportional to speed: a base speed of 2 with r at 2 becomes 1.
    curveSpeed->SetBaseSpeedValue(ValueKey(curveSpeed->GetBaseSpeed().value / r));
    // Stored before the rebuild, which reads them to find the played source-block range.
    validFileStart = newStart;
    validFileDuration = newEnd - newStart;
    RebuildSegments(true);
    NotifyStretch(fileItems, blockItems);
    CheckCutResult();
    return true;
}

// ---- frozen frames ----

std::shared_ptr<CopyBlockAttributeCmd> BlockDuration::AddFrozenFrame(const TimeKey& blockTime,
                                                                     const TimeKey& duration, bool cover,
                                                                     SFrozenFrame* out) {
    // `out` is written while the call runs and may be null. It is not filled when the still is
    // refused.
    return CreateCommand(
        [this, blockTime, duration, cover, out] { return DoAddFrozenFrame(blockTime, duration, cover, out); },
        "BlockDuration::AddFrozenFrame", true);
}

std::shared_ptr<CopyBlockAttributeCmd> BlockDuration::TrimFrozenFrame(const TimeKey& id, BlockSide side,
                                                                      const TimeKey& delta, bool cover) {
    return CreateCommand([this, id, side, delta, cover] { return DoTrimFrozenFrame(id, side, delta, cover); },
                         "BlockDuration::TrimFrozenFrame", true);
}

std::shared_ptr<CopyBlockAttributeCmd> BlockDuration::ReleaseFrozenFrame(const TimeKey& id) {
    return CreateCommand([this, id] { return DoReleaseFrozenFrame(id); }, "BlockDuration::ReleaseFrozenFrame",
                         true);
}

std::shared_ptr<CopyBlockAttributeCmd> BlockDuration::ClearFrozenFrames() {
    return CreateCommand([this] { return DoClearFrozenFrames(); }, "BlockDuration::ClearFrozenFrames", true);
}

// Compares the object, not its time, and answers null if the still is not in the present segments.
std::shared_ptr<FileSegment> BlockDuration::SegmentOf(const std::shared_ptr<FrozenFrame>& frame) const {
    for (const auto& entry : fileSegments)
        if (entry.second->frozenFrame == frame) return entry.second;
    return nullptr;
}

// True when the inserted time alone spans all that is played, so that taking the still out would
// leave an empty range. Covered footage does not count, as it comes back on release. A still from
// 4000 to 5000 in file time covers a played range of 4200 to 4800.
bool BlockDuration::CoversPlayedRange(const FileSegment& segment) const {
    return segment.fileStart <= validFileStart &&
           segment.fileStart + StillOf(segment) >= validFileStart + validFileDuration;
}

bool BlockDuration::CanReleaseFrozenFrame(const TimeKey& id) {
    if (!curveSpeed) return false;
    const std::shared_ptr<FileSegment> segment = SegmentOf(GetFrozenFrame(id));
    CHECK_FATAL(segment != nullptr, "CanReleaseFrozenFrame: Can't find specified seg.");
    return !CoversPlayedRange(*segment);
}

// Adds a still in one of two ways: covering hides the footage behind the freeze point and keeps
// the length, inserting pushes that footage back and lengthens the block.
bool BlockDuration::DoAddFrozenFrame(const TimeKey& blockTime, const TimeKey& duration, bool cover,
                                     SFrozenFrame* out) {
    if (!curveSpeed) return false;
    if (!(duration > TimeKey(0.0)) || !std::isfinite(duration.value)) {
        LOG_WARN("AddFrozenFrame: a still needs a positive length; nothing changed.");
        return false;
    }
    TimeKey st = BlockToSourceBlock(blockTime);
    CHECK_FATAL(st >= validSourceBlockStart && st <= PlayEnd(), "AddFrozenFrame Check Error.");
    st = Clamp(st, validSourceBlockStart, PlayEnd());
    const std::shared_ptr<FileSegment> segment = GetSegFromSourceBlockTime(st);
    // A still cannot be put inside another; its exact start and end are allowed.
    if (segment && segment->frozenFrame && segment->sourceBlockStart < st && st < segment->SourceBlockEnd())
        return false;
    const TimeKey freeze = curveSpeed->CurveSpeedTimeToSourceFileTime(SourceBlockToCurve(st, false));
    // One still per freeze time: a second one would lengthen the block without a segment to show it.
    if (frozenFrames.contains(freeze)) return false;
    // Read before the still goes in, as the notice needs the position on the old timeline.
    const TimeKey fileTime = SourceBlockToFile(st);
    auto frame = std::make_shared<FrozenFrame>(owner, freeze, TimeKey(0.0));
    if (cover) {
        // The footage that would have played during the still: at double speed, 1000 ms of play
        // hide 2000 ms of source. SourceBlockToCurve stops at the played end, so the coverage does
        // too, and at that end itself nothing is left and the still is refused.
        frame->mCoverageSourceFileDuration = SourceBlockToSourceFile(TimeKey(st + duration), false) - freeze;
        if (!(frame->mCoverageSourceFileDuration > TimeKey(0.0))) return false;
        frozenFrames.TryEmplace(freeze, frame);
        RebuildSegments(true);
    } else {
        frame->mInsertedDuration = duration;
        frozenFrames.TryEmplace(freeze, frame);
        fileDuration = fileDuration + duration;
        // The played file range must grow before the rebuild, or the block would keep its length
        // and lose footage at the end.
        validFileDuration = validFileDuration + duration;
        RebuildSegments(true);
        StretchedInfoVec fileItems;
        // An insertion has an empty old span. The closing flag is true for these two items only;
        // other stretches carry false.
        fileItems.infos.push_back({fileTime, fileTime, duration, true});
        StretchedInfoVec blockItems;
        blockItems.infos.push_back({st, st, duration, true});
        NotifyStretch(fileItems, blockItems);
    }
    if (out != nullptr) {
        out->id = freeze;
        // mCoverageCurveDuration was filled in by the rebuild above, so this has to come after it.
        out->duration = frame->mInsertedDuration + frame->mCoverageCurveDuration;
        out->blockStart = reversePlay ? SourceBlockToBlock(TimeKey(frame->mSourceBlockTime + out->duration))
                                      : SourceBlockToBlock(frame->mSourceBlockTime);
    }
    return true;
}

// Moves an edge of a still. The left edge changes the inserted time; the right edge changes
// inserted or covered time, depending on direction and `cover`.
bool BlockDuration::DoTrimFrozenFrame(const TimeKey& id, BlockSide side, const TimeKey& requested,
                                      bool cover) {
    if (!curveSpeed) return false;
    if (requested == TimeKey(0.0)) return true;
    TimeKey delta = requested;
    if (reversePlay) {
        delta = TimeKey(-delta.value);
        side = Opposite(side);
    }
    const std::shared_ptr<FrozenFrame> frame = GetFrozenFrame(id);
    const std::shared_ptr<FileSegment> segment = SegmentOf(frame);
    CHECK_FATAL(segment != nullptr, "TrimFrozenFrame: Can't find seg.");
    // The inserted part grows or shrinks by d: both timelines change length.
    auto changeInserted = [&](const TimeKey& d) {
        StretchedInfoVec fileItems;
        fileItems.infos.push_back({segment->fileStart, TimeKey(segment->fileStart + frame->mInsertedDuration),
                                   TimeKey(frame->mInsertedDuration + d), false});
        StretchedInfoVec blockItems;
        blockItems.infos.push_back({segment->sourceBlockStart,
                                    TimeKey(segment->sourceBlockStart + frame->mInsertedDuration),
                                    TimeKey(frame->mInsertedDuration + d), false});
        frame->mInsertedDuration = frame->mInsertedDuration + d;
        fileDuration = fileDuration + d;
        validFileDuration = validFileDuration + d;
        RebuildSegments(true);
        NotifyStretch(fileItems, blockItems);
    };
    if (side == BlockSide::Left || (!cover && delta > TimeKey(0.0))) {
        // Moving the left edge later shortens the still, hence the change of sign.
        changeInserted(side == BlockSide::Left ? TimeKey(-delta.value) : delta);
    } else if (delta > TimeKey(0.0) || TimeKey(-delta.value) < frame->mCoverageCurveDuration) {
        // Only the coverage moves, so the block keeps its length. Its end is shifted on the curve
        // and then turned into source time, which allows for a speed that varies there.
        frame->mCoverageSourceFileDuration =
            curveSpeed->CurveSpeedTimeToSourceFileTime(
                TimeKey(frame->mCoverageCurveTime + frame->mCoverageCurveDuration + delta)) -
            frame->mCoverageSourceFileTime;
        RebuildSegments(true);
    } else {
        // The covered part is used up first and the rest comes off the inserted time: with 400
        // covered on the curve and 1000 inserted, -600 leaves no coverage and 800 inserted.
        delta = delta + frame->mCoverageCurveDuration;
        frame->mCoverageSourceFileDuration = 0.0;
        changeInserted(delta);
    }
    return true;
}

// Takes the inserted time out of both timelines; the footage the still covered plays again, as the
// rebuild lays it out as plain.
bool BlockDuration::DoReleaseFrozenFrame(const TimeKey& id) {
    if (!curveSpeed) return false;
    const std::shared_ptr<FileSegment> segment = SegmentOf(GetFrozenFrame(id));
    CHECK_FATAL(segment != nullptr, "ReleaseFrozenFrame: Can't find specified frozen.");
    const TimeKey inserted = segment->frozenFrame->mInsertedDuration;
    const TimeKey fs = segment->fileStart;
    const TimeKey fe = fs + inserted;
    StretchedInfoVec fileItems;
    fileItems.infos.push_back({fs, fe, TimeKey(0.0), false});
    StretchedInfoVec blockItems;
    blockItems.infos.push_back(
        {segment->sourceBlockStart, TimeKey(segment->sourceBlockStart + inserted), TimeKey(0.0), false});
    // Refused before anything has been changed, as CreateCommand requires.
    if (CoversPlayedRange(*segment)) return false;
    fileDuration = fileDuration - inserted;
    // Has to run before the rebuild, which derives the source-block range from the file range.
    ShrinkPlayedRange(fs, fe);
    EraseFrozenFrame(segment);
    RebuildSegments(true);
    NotifyStretch(fileItems, blockItems);
    return true;
}

// Adjusts the played file range for a removed span from fs to fe, by where the span lies: before
// the range, over its start, inside it or over its end. Playing 4500 to 8000 and removing 4000 to
// 5000 gives a start of 4000 and a length of 3000. A span behind the range changes nothing.
// Callers first rule out one over the whole range with CoversPlayedRange, as that would give a
// negative length.
void BlockDuration::ShrinkPlayedRange(const TimeKey& fs, const TimeKey& fe) {
    const TimeKey vfs = validFileStart;
    const TimeKey vfe = validFileStart + validFileDuration;
    if (fe <= vfs) {
        validFileStart = vfs - (fe - fs);
    } else if (fs < vfs && fe > vfs) {
        validFileDuration = validFileDuration - (fe - vfs);
        validFileStart = fs;
    } else if (fs >= vfs && fe <= vfe) {
        validFileDuration = validFileDuration - (fe - fs);
    } else if (fs < vfe && fe > vfe) {
        validFileDuration = fs - vfs;
    }
}

// Removes the stills that can go and answers true even if there were none; the notice is left out
// when its lists are empty.
bool BlockDuration::DoClearFrozenFrames() {
    if (!curveSpeed) return false;
    StretchedInfoVec fileItems;
    StretchedInfoVec blockItems;
    std::vector<std::shared_ptr<FileSegment>> cleared;
    for (const auto& entry : fileSegments) {
        const std::shared_ptr<FileSegment>& segment = entry.second;
        if (!segment->frozenFrame || CoversPlayedRange(*segment)) continue;
        const TimeKey inserted = segment->frozenFrame->mInsertedDuration;
        // The spans are noted on the old timeline, before the first still is taken out.
        fileItems.infos.push_back(
            {segment->fileStart, TimeKey(segment->fileStart + inserted), TimeKey(0.0), false});
        blockItems.infos.push_back(
            {segment->sourceBlockStart, TimeKey(segment->sourceBlockStart + inserted), TimeKey(0.0), false});
        cleared.push_back(segment);
    }
    // Each still leaves as a release would, the last first so that the earlier ones keep their file
    // positions. A still kept because it fills the played range keeps that range in place too.
    for (auto it = cleared.rbegin(); it != cleared.rend(); ++it) {
        const FileSegment& segment = **it;
        const TimeKey inserted = segment.frozenFrame->mInsertedDuration;
        ShrinkPlayedRange(segment.fileStart, TimeKey(segment.fileStart + inserted));
        fileDuration = fileDuration - inserted;
        EraseFrozenFrame(*it);
    }
    RebuildSegments(true);
    NotifyStretch(fileItems, blockItems);
    return true;
}

// ---- taking the timing of another block ----

void BlockDuration::ApplyCurveSpeedFrom(const std::shared_ptr<IBlockDuration>& other) {
    // Takes over the speed and the stills that the other block plays. It makes no undo command
    // itself.
    if (!other) return;
    auto source = std::dynamic_pointer_cast<BlockDuration>(other);
    // If either side has no curve, only the play length can be matched.
    if (!curveSpeed || !source || !source->curveSpeed) {
        DoSetPlayDuration(other->GetPlayDuration());
        return;
    }
    const TimeKey playStart = source->validSourceBlockStart;
    const TimeKey playEnd = source->PlayEnd();
    // The curve works in curve time, so the other block's played range is converted, which leaves
    // its stills out.
    const TimeKey start = source->SourceBlockToCurve(playStart, false);
    const TimeKey end = source->SourceBlockToCurve(playEnd, false);
    curveSpeed->ApplyRangeFrom(source->curveSpeed, start, end);
    RebuildSegments(true);
    if (durationCallback) durationCallback(fileDuration, sourceBlockDuration);
    // Copied before the adding starts, so the walk does not run over a map that is changing, even
    // if both blocks are the same one.
    std::vector<FrozenFrame> frames;
    for (const auto& entry : source->frozenFrames) {
        FrozenFrame copy = *entry.second;
        copy.mOwner = nullptr;
        frames.push_back(copy);
    }
    // The stills come in the order of their freeze times, so those added earlier have already
    // pushed the block out, and the next position counted from the other block's played start
    // fits.
    for (const FrozenFrame& frame : frames) {
        const TimeKey frameEnd = frame.mSourceBlockTime + frame.SourceBlockLength();
        // Only what the other block plays comes over.
        if (frameEnd < playStart || frame.mSourceBlockTime > playEnd) continue;
        // With the other block playing from 1000, its still at 2000 goes to 1000 here. One that
        // began before the played start goes to 0, and its length is cut to the part that is
        // played.
        const TimeKey at(std::max(0.0, (frame.mSourceBlockTime - playStart).value));
        TimeKey length = frame.mInsertedDuration;
        if (frameEnd > playEnd)
            length = playEnd - frame.mSourceBlockTime;
        else if (frame.mSourceBlockTime < playStart)
            length = frameEnd - playStart;
        DoAddFrozenFrame(at, length, false, nullptr);
    }
}
