#pragma once
// The time model of one timeline block as the rest of the system uses it: its lengths, the five
// time domains (block, source-block, curve-speed, source-file, file time) and the conversions
// between them, frozen frames, and the decode ranges of a span of block time.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockSide.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/FileRange.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/SFrozenFrame.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/SourcePosition.h"
#include "src/foundation/utils/Rational.h"
#include "src/foundation/utils/TimeKey.h"

class BlockCurveSpeed;
class CopyBlockAttributeCmd;
class BlockDuration;
class EffectSettingBase;
class IBlockAttribute;

class IBlockDuration {
public:
    virtual ~IBlockDuration() = default;

    virtual std::shared_ptr<BlockDuration> Clone(IBlockAttribute* owner) = 0;
    virtual void ValueCopy(const std::shared_ptr<IBlockDuration>& source) = 0;
    virtual void SetFrameRate(const Rational& frameRate) = 0;
    virtual TimeKey GetFileDuration() = 0;
    virtual TimeKey GetDefaultDuration() = 0;
    // The length the block plays.
    virtual TimeKey GetPlayDuration() = 0;
    virtual TimeKey GetSourceBlockDuration() = 0;
    virtual TimeKey SkipFrozenTime(const TimeKey& blockTime) = 0;
    virtual bool CanCut(const TimeKey& blockTime) = 0;
    // A length of 0 or less stands for the play duration and is written back.
    virtual FileRange GetFileRange(const TimeKey& blockStart, TimeKey& length) = 0;
    virtual FileRange GetSourceFileRange() = 0;
    virtual bool CanAddFrozenFrame(const TimeKey& blockTime, bool wantRest, TimeKey& rest) = 0;
    virtual std::vector<SFrozenFrame> GetFrozenFrames() = 0;
    virtual bool GetFrozenFrameInfo(SFrozenFrame& frame) = 0;
    // Whether a speed curve is attached to the block (a timed block).
    virtual bool HasCurveSpeed() = 0;
    virtual bool IsCurveSpeedModified() = 0;
    virtual double GetAverageSpeed() = 0;
    virtual std::shared_ptr<BlockCurveSpeed> GetCurveSpeed() = 0;
    // True when a speed curve is attached and the block plays reversed.
    virtual bool IsCurveSpeedReversed() = 0;
    virtual TimeKey SettingTimeToBlockTimeByMode(const TimeKey& time, int timeMode) = 0;
    // From the setting's time base (file time for time mode 0, source-block time otherwise) to
    // block time; an empty setting gives the time back unchanged.
    virtual TimeKey SettingTimeToBlockTime(const TimeKey& time,
                                           const std::shared_ptr<EffectSettingBase>& setting) = 0;
    virtual TimeKey BlockTimeToSettingTimeByMode(const TimeKey& time, int timeMode) = 0;
    // The inverse of SettingTimeToBlockTime.
    virtual TimeKey BlockTimeToSettingTime(const TimeKey& time,
                                           const std::shared_ptr<EffectSettingBase>& setting) = 0;
    virtual TimeKey SourcePositionToBlockTime(const SourcePosition& position) = 0;
    virtual SourcePosition BlockTimeToSourcePosition(const TimeKey& time) = 0;
    virtual TimeKey BlockTimeToFileTime(const TimeKey& time) = 0;
    virtual TimeKey FileTimeToBlockTime(const TimeKey& time) = 0;
    virtual TimeKey BlockTimeToSourceFileTime(const TimeKey& time, bool preferFreezeTime) = 0;
    virtual TimeKey SourceFileTimeToBlockTime(const TimeKey& time) = 0;
    virtual TimeKey MirrorPlayTime(const TimeKey& time) = 0;
    virtual TimeKey SourceBlockTimeToBlockTime(const TimeKey& time) = 0;
    virtual void SetFixedSourceTime(const TimeKey& time) = 0;
    virtual TimeKey GetFixedSourceTime() = 0;
    // The source-file ranges a decoder reads to show the block between two block times; the
    // arguments come back as the span in source-block time, ascending.
    virtual std::vector<std::pair<TimeKey, TimeKey>> GetSourceFileRanges(TimeKey& blockStart,
                                                                         TimeKey& blockEnd) = 0;
    virtual bool IsInFrozenFrame(const TimeKey& blockTime) = 0;

    // Undoable timing edits: an applied command of the owning block, or null when nothing changed.
    virtual std::shared_ptr<CopyBlockAttributeCmd> SetReverse(bool reverse) = 0;
    virtual std::shared_ptr<CopyBlockAttributeCmd> ResetReverse() = 0;
    virtual void BeginContinuousSetting(const std::string& name) = 0;
    virtual std::shared_ptr<CopyBlockAttributeCmd> EndContinuousSetting(bool keep) = 0;
    virtual std::shared_ptr<CopyBlockAttributeCmd> Cut(const TimeKey& blockTime, BlockSide side) = 0;
    virtual std::shared_ptr<CopyBlockAttributeCmd> Trim(BlockSide side, const TimeKey& delta) = 0;
    virtual std::shared_ptr<CopyBlockAttributeCmd> SetPlayDuration(const TimeKey& duration) = 0;
    virtual std::shared_ptr<CopyBlockAttributeCmd> AddFrozenFrame(const TimeKey& blockTime,
                                                                  const TimeKey& duration, bool cover,
                                                                  SFrozenFrame* out = nullptr) = 0;
    virtual std::shared_ptr<CopyBlockAttributeCmd> TrimFrozenFrame(const TimeKey& id, BlockSide side,
                                                                   const TimeKey& delta, bool cover) = 0;
    virtual std::shared_ptr<CopyBlockAttributeCmd> ReleaseFrozenFrame(const TimeKey& id) = 0;
    virtual std::shared_ptr<CopyBlockAttributeCmd> ClearFrozenFrames() = 0;
    virtual bool CanReleaseFrozenFrame(const TimeKey& id) = 0;
    // Runs inside the owning block's replace, which holds the snapshot.
    virtual void ApplyCurveSpeedFrom(const std::shared_ptr<IBlockDuration>& other) = 0;
    virtual void GetTrimRange(BlockSide side, TimeKey& low, TimeKey& high) = 0;
    virtual void GetFrozenFrameTrimRange(const TimeKey& id, BlockSide side, TimeKey& low, TimeKey& high,
                                         bool limitToNeighbour) = 0;
};
