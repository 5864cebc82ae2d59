#pragma once
// The time model of one timeline block: how long it plays, which part of its resource, in which
// direction, at which speed (a timed block carries a BlockCurveSpeed; a static block - still
// image, effect, text - has none), and where frozen frames interrupt the footage. Segments bridge
// file time and source-block time; they are rebuilt from the frozen frames and the curve after
// every change, and the file-time range is the master copy of the played range. Always held by a
// shared pointer; no lock of its own, so one block's edits are serialised by the caller.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/BlockAttribute/FileSegment.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/FrozenFrame.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/IBlockDuration.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/PendingBlockEdit.h"
#include "src/model/effectmodel/Attribute/CutInfo.h"
#include "src/model/effectmodel/Attribute/KeyframeMap.h"
#include "src/model/effectmodel/Attribute/StretchedInfoVec.h"
#include "src/foundation/utils/Serialization.h"

class BlockAttribute;
class CopyBlockAttributeCmd;
class EventManagerSender;

class BlockDuration : public IBlockDuration,
                      public SerializationBase,
                      public std::enable_shared_from_this<BlockDuration> {
public:
    using CutCallback = std::function<void(const CutInfo& fileRecord, const CutInfo& blockRecord)>;
    using StretchCallback =
        std::function<void(const StretchedInfoVec& fileRecord, const StretchedInfoVec& blockRecord)>;
    using DurationCallback =
        std::function<void(const TimeKey& fileDuration, const TimeKey& sourceBlockDuration)>;
    using SegmentMap = KeyframeMap<std::shared_ptr<FileSegment>>;
    using FrozenFrameMap = KeyframeMap<std::shared_ptr<FrozenFrame>>;
    // An edit's worker: changes this duration in place and says whether anything changed.
    using Worker = std::function<bool()>;

    // A timed block (with a speed curve over `duration`) or a static one; one segment over it all.
    BlockDuration(const TimeKey& duration, bool withCurveSpeed, IBlockAttribute* owner);
    ~BlockDuration() override;

    static std::shared_ptr<BlockDuration> Create(const TimeKey& duration, bool withCurveSpeed,
                                                 IBlockAttribute* owner);
    // Each callback is taken only where none is installed yet.
    void SetCallbacks(CutCallback cut, StretchCallback stretch, DurationCallback durationChange);

    // std::bad_weak_ptr when this object is not held by a shared pointer.
    std::shared_ptr<BlockDuration> Clone(IBlockAttribute* owner) override;
    // Takes every value of a block of the same kind and default duration; another kind logs
    // "BlockDuration's value copied failed: different resource type." and changes nothing.
    void ValueCopy(const std::shared_ptr<IBlockDuration>& source) override;
    // Timed blocks: the curve's frame duration becomes 1000 / rate. A rate that is not positive
    // and finite is ignored with a warning.
    void SetFrameRate(const Rational& frameRate) override;
    TimeKey GetFileDuration() override { return fileDuration; }
    TimeKey GetDefaultDuration() override { return defaultDuration; }
    TimeKey GetPlayDuration() override { return validSourceBlockDuration; }
    TimeKey GetSourceBlockDuration() override { return sourceBlockDuration; }
    TimeKey SkipFrozenTime(const TimeKey& blockTime) override;
    bool CanCut(const TimeKey& blockTime) override;
    FileRange GetFileRange(const TimeKey& blockStart, TimeKey& length) override;
    FileRange GetSourceFileRange() override;
    bool CanAddFrozenFrame(const TimeKey& blockTime, bool wantRest, TimeKey& rest) override;
    std::vector<SFrozenFrame> GetFrozenFrames() override;
    bool GetFrozenFrameInfo(SFrozenFrame& frame) override;
    bool HasCurveSpeed() override { return curveSpeed != nullptr; }
    bool IsCurveSpeedModified() override;
    // Source-file length played per block millisecond of footage; frozen time inside the played
    // range does not count. 1 for a static block, 0 when stills fill the whole play duration.
    double GetAverageSpeed() override;
    std::shared_ptr<BlockCurveSpeed> GetCurveSpeed() override { return curveSpeed; }
    bool IsCurveSpeedReversed() override { return curveSpeed != nullptr && reversePlay; }
    TimeKey SettingTimeToBlockTimeByMode(const TimeKey& time, int timeMode) override;
    TimeKey SettingTimeToBlockTime(const TimeKey& time,
                                   const std::shared_ptr<EffectSettingBase>& setting) override;
    TimeKey BlockTimeToSettingTimeByMode(const TimeKey& time, int timeMode) override;
    TimeKey BlockTimeToSettingTime(const TimeKey& time,
                                   const std::shared_ptr<EffectSettingBase>& setting) override;
    TimeKey SourcePositionToBlockTime(const SourcePosition& position) override;
    SourcePosition BlockTimeToSourcePosition(const TimeKey& time) override;
    TimeKey BlockTimeToFileTime(const TimeKey& time) override;
    TimeKey FileTimeToBlockTime(const TimeKey& time) override;
    TimeKey BlockTimeToSourceFileTime(const TimeKey& time, bool preferFreezeTime) override;
    TimeKey SourceFileTimeToBlockTime(const TimeKey& time) override;
    TimeKey MirrorPlayTime(const TimeKey& time) override;
    TimeKey SourceBlockTimeToBlockTime(const TimeKey& time) override { return SourceBlockToBlock(time); }
    void SetFixedSourceTime(const TimeKey& time) override { fixedSourceTime = time; }
    TimeKey GetFixedSourceTime() override { return fixedSourceTime; }
    std::vector<std::pair<TimeKey, TimeKey>> GetSourceFileRanges(TimeKey& blockStart,
                                                                 TimeKey& blockEnd) override;
    // False for a block time whose source-block time lies outside the block.
    bool IsInFrozenFrame(const TimeKey& blockTime) override;

    // The JSON object: "curveSpeed" (timed blocks), the seven lengths, "reversePlay",
    // "frozenframes" in ascending freeze time.
    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // Reads into a working copy and commits only a whole, consistent block, then rebuilds and
    // tells the settings the loaded lengths. A refused object (SerializationException, or a
    // rebuild's fatal check) changes nothing. Kind and default duration come from construction.
    bool Unserialize(const rapidjson::Value& value) override;

    // Snapshots the owning block, runs the worker and, when it changed something, returns the applied
    // command (the event's block-duration flag is eventFlag). An empty worker is a fatal check. When
    // the worker throws, the block is put back from the snapshot and the error goes on. Without an
    // owning block nothing runs: a WARN line and null.
    std::shared_ptr<CopyBlockAttributeCmd> CreateCommand(Worker worker, std::string name, bool eventFlag);
    std::shared_ptr<CopyBlockAttributeCmd> SetReverse(bool reverse) override;
    std::shared_ptr<CopyBlockAttributeCmd> ResetReverse() override;
    // A drag over the block's timing: one snapshot at the start, one command at the end. Without an
    // owning block both only log a WARN line.
    void BeginContinuousSetting(const std::string& name) override;
    std::shared_ptr<CopyBlockAttributeCmd> EndContinuousSetting(bool keep) override;

    // The inclusive bounds of a trim delta of the edge (block time; mirrored under reverse play).
    void GetTrimRange(BlockSide side, TimeKey& low, TimeKey& high) override;
    // The bounds for moving an edge of a frozen frame's still; at least one frame's length stays.
    void GetFrozenFrameTrimRange(const TimeKey& id, BlockSide side, TimeKey& low, TimeKey& high,
                                 bool limitToNeighbour) override;
    // Undoable timing edits (event flag 1): an applied command, or null when refused or unchanged.
    std::shared_ptr<CopyBlockAttributeCmd> Cut(const TimeKey& blockTime, BlockSide side) override;
    std::shared_ptr<CopyBlockAttributeCmd> Trim(BlockSide side, const TimeKey& delta) override;
    std::shared_ptr<CopyBlockAttributeCmd> SetPlayDuration(const TimeKey& duration) override;
    std::shared_ptr<CopyBlockAttributeCmd> AddFrozenFrame(const TimeKey& blockTime, const TimeKey& duration,
                                                          bool cover, SFrozenFrame* out = nullptr) override;
    std::shared_ptr<CopyBlockAttributeCmd> TrimFrozenFrame(const TimeKey& id, BlockSide side,
                                                           const TimeKey& delta, bool cover) override;
    std::shared_ptr<CopyBlockAttributeCmd> ReleaseFrozenFrame(const TimeKey& id) override;
    std::shared_ptr<CopyBlockAttributeCmd> ClearFrozenFrames() override;

    // The workers of those edits; each changes this duration in place and says whether it did.
    // Keeps the part on `side` of the block time; a cut inside a still moves to the still's end.
    virtual bool DoCut(const TimeKey& blockTime, BlockSide side);
    // Moves one edge of the played range by a block-time delta inside GetTrimRange.
    virtual bool DoTrim(BlockSide side, const TimeKey& delta);
    // Stretches the whole block to a new play length of at least MinimumDuration.
    virtual bool DoSetPlayDuration(const TimeKey& duration);
    // False for a static block and for a still that fills the whole played range.
    bool CanReleaseFrozenFrame(const TimeKey& id) override;
    // Insert mode lengthens the block by `duration`; cover mode holds the frame over that much of the
    // footage that follows. Refused inside another still, at another still's freeze time and for a
    // duration that is not positive.
    virtual bool DoAddFrozenFrame(const TimeKey& blockTime, const TimeKey& duration, bool cover,
                                  SFrozenFrame* out);
    virtual bool DoTrimFrozenFrame(const TimeKey& id, BlockSide side, const TimeKey& delta, bool cover);
    virtual bool DoReleaseFrozenFrame(const TimeKey& id);
    // Removes every still except one that fills the whole played range; true also when none.
    virtual bool DoClearFrozenFrames();
    virtual bool DoSetReverse(bool reverse);
    virtual bool DoResetReverse();
    // The speed curve back to constant speed over the played range; the settings hear the stretch
    // once. False for a static block.
    bool ResetCurveSpeed();
    // The speed curve of what the other block plays, stretched over this block, and its stills as
    // inserted stills here; a static block on either side only takes the other's play duration.
    void ApplyCurveSpeedFrom(const std::shared_ptr<IBlockDuration>& other) override;
    // Called by the owning block as it goes: no relay or owner link may outlive it.
    void ReleaseOwner(IBlockAttribute* block);

    // The owner's event manager, or empty without owner.
    std::shared_ptr<EventManagerSender> GetEventManager();
    IBlockAttribute* GetOwner() const { return owner; }
    TimeKey PlayEnd() const { return validSourceBlockStart + validSourceBlockDuration; }
    TimeKey GetValidSourceBlockStart() const { return validSourceBlockStart; }
    TimeKey GetValidFileStart() const { return validFileStart; }
    TimeKey GetValidFileDuration() const { return validFileDuration; }
    bool IsReversePlay() const { return reversePlay; }

    // Conversions between the domains (results carry the tolerance 0.001).
    TimeKey BlockToSourceBlock(const TimeKey& time) const;
    TimeKey SourceBlockToBlock(const TimeKey& time) const;
    TimeKey SourceBlockToFile(const TimeKey& time) const;
    TimeKey FileToSourceBlock(const TimeKey& time) const;
    TimeKey SourceBlockToCurve(const TimeKey& time, bool preferFreezeTime) const;
    TimeKey SourceBlockToSourceFile(const TimeKey& time, bool preferFreezeTime) const;
    TimeKey SourceFile2SourceBlock(const TimeKey& time) const;

    // Segment searches: null outside [0, sourceBlockDuration]; the file-time search fails fatally
    // outside [0, fileDuration]. A boundary belongs to the later segment.
    std::shared_ptr<FileSegment> GetSegFromSourceBlockTime(const TimeKey& time) const;
    std::shared_ptr<FileSegment> getSegFromFileTime(const TimeKey& time) const;
    // Derives the played range in source-block time from the one in file time.
    void RefreshBlockDuration();
    // Rebuilds both indexes from the frozen frames and the curve; with refresh, RefreshBlockDuration.
    void RebuildSegments(bool refresh);
    // The frozen frame with that freeze time; "GetFrozenFrame: Wrong frozen ID." when none.
    std::shared_ptr<FrozenFrame> GetFrozenFrame(const TimeKey& id) const;
    void EraseFrozenFrame(const std::shared_ptr<FileSegment>& segment);

    // The stretch bracket around a speed-curve change, and the two notifications to the owner.
    void BeginStretch();
    void EndStretch();
    void NotifyStretch(StretchedInfoVec fileRecord, StretchedInfoVec blockRecord);
    void NotifyCut(const CutInfo& fileRecord, const CutInfo& blockRecord);

    const SegmentMap& GetFileSegments() const { return fileSegments; }
    const SegmentMap& GetSourceBlockSegments() const { return sourceBlockSegments; }
    const FrozenFrameMap& GetFrozenFrameMap() const { return frozenFrames; }

private:
    // The source-block time of file time `f` inside one segment, without clamping.
    TimeKey MapFileInSegment(const FileSegment& segment, const TimeKey& f) const;
    // The segment showing the frame, or null.
    std::shared_ptr<FileSegment> SegmentOf(const std::shared_ptr<FrozenFrame>& frame) const;
    // Whether the still of a segment fills the whole played range.
    bool CoversPlayedRange(const FileSegment& segment) const;
    // The file-time played range after the inserted span [fs, fe] leaves the timeline.
    void ShrinkPlayedRange(const TimeKey& fs, const TimeKey& fe);
    // The played range must not turn negative in either domain: "Cut Result Error.".
    void CheckCutResult() const;
    // Takes the state a finished read built in `work`.
    void CommitFrom(BlockDuration& work);

    IBlockAttribute* owner = nullptr;
    TimeKey defaultDuration;
    std::shared_ptr<BlockCurveSpeed> curveSpeed;
    TimeKey fileDuration;
    TimeKey validFileStart;
    TimeKey validFileDuration;
    TimeKey sourceBlockDuration;
    TimeKey validSourceBlockStart;
    TimeKey validSourceBlockDuration;
    bool reversePlay = false;
    FrozenFrameMap frozenFrames;
    SegmentMap fileSegments;
    SegmentMap sourceBlockSegments;
    CutCallback cutCallback;
    StretchCallback stretchCallback;
    DurationCallback durationCallback;
    StretchedInfoVec fileStretch;
    StretchedInfoVec blockStretch;
    TimeKey fixedSourceTime{-1.0};
    std::optional<PendingBlockEdit> continuousEdit;
};
