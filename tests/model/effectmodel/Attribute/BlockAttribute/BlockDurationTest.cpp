/*
 * Checks how BlockDuration converts between block time, source-block time, file time and
 * source-file time, and how stills, reverse play and the played range shape those conversions.
 * Most tests read a fixture into a block and compare conversions in both directions with values
 * worked out by hand. Stills cut the timeline into segments, which the searches, cut checks,
 * footage ranges and average speed rely on. The later tests cover the stretch bracket, where
 * BeginStretch collects items and EndStretch reports them, as well as callbacks and copying.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSpeed.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "tests/model/effectmodel/Attribute/BlockAttribute/BlockTestSupport.h"

namespace {

using blocktest::BlockFixture;
using blocktest::LogCapture;
using blocktest::Read;
using blocktest::Still;
using blocktest::Timed;
using blocktest::ToText;

using Ranges = std::vector<std::pair<double, double>>;

// An 8000 ms block frozen at 3000 with 1000 ms inserted and no coverage, played whole.
std::shared_ptr<BlockDuration> FrozenAt3000() {
    // The played length has to include the inserted time, 8000 + 1000 = 9000, or the end of the
    // block would not be played.
    BlockFixture fixture = Timed(8000.0, 0.0, 9000.0);
    fixture.stills = {{3000.0, 1000.0, 3000.0, 0.0}};
    return Read(8000.0, true, fixture);
}

// A FileSegment flattened to plain doubles, so that a test can compare it with a table. The field
// order must match the push_back in Segments, which fills it by position.
struct SegmentView {
    double fileStart, fileDuration, sourceBlockStart, sourceBlockDuration, sourceFileStart,
        sourceFileDuration;
    bool frozen;
};

// Views keep the order of the block's segment container, which the tests read as timeline order. A
// segment counts as frozen when it points to a still.
std::vector<SegmentView> Segments(const BlockDuration& block) {
    std::vector<SegmentView> views;
    for (const auto& entry : block.GetFileSegments()) {
        const FileSegment& s = *entry.second;
        views.push_back({s.fileStart.value, s.fileDuration.value, s.sourceBlockStart.value,
                         s.sourceBlockDuration.value, s.sourceFileStart.value, s.sourceFileDuration.value,
                         s.frozenFrame != nullptr});
    }
    return views;
}

// Unwrapping to doubles lets EXPECT_EQ compare whole lists exactly and print them on failure.
Ranges ToRanges(const std::vector<std::pair<TimeKey, TimeKey>>& ranges) {
    Ranges out;
    for (const auto& range : ranges) out.emplace_back(range.first.value, range.second.value);
    return out;
}

// A static block has no curve and no source file. Its block time is only shifted by the start of
// the played range, so 250 maps to 500 + 250 = 750, while every source-file answer is 0.
TEST(BlockDuration, StaticBlockMapsBlockTimeStraightToItsOwnTime) {
    BlockFixture fixture;
    fixture.sourceBlockDuration = 3000.0;
    fixture.validSourceBlockStart = 500.0;
    fixture.validSourceBlockDuration = 1000.0;
    fixture.fileDuration = 77.0;  // a static block keeps no file time
    auto block = Read(3000.0, false, fixture);
    EXPECT_FALSE(block->HasCurveSpeed());
    // The curve pointer is null for this kind, so callers have to check HasCurveSpeed before using
    // it.
    EXPECT_EQ(block->GetCurveSpeed(), nullptr);
    EXPECT_DOUBLE_EQ(block->GetFileDuration().value, 0.0);
    EXPECT_DOUBLE_EQ(block->GetPlayDuration().value, 1000.0);
    for (double t : {0.0, 250.0, 1000.0}) {
        EXPECT_DOUBLE_EQ(block->BlockTimeToFileTime(TimeKey(t)).value, 500.0 + t);
        EXPECT_DOUBLE_EQ(block->BlockToSourceBlock(TimeKey(t)).value, 500.0 + t);
        EXPECT_DOUBLE_EQ(block->FileTimeToBlockTime(TimeKey(500.0 + t)).value, t);
        EXPECT_DOUBLE_EQ(block->BlockTimeToSourceFileTime(TimeKey(t), false).value, 0.0);
        const SourcePosition position = block->BlockTimeToSourcePosition(TimeKey(t));
        EXPECT_DOUBLE_EQ(position.time.value, t);
        EXPECT_FALSE(position.inFrozenFrame);
    }
    TimeKey length(0.0);
    const FileRange range = block->GetFileRange(TimeKey(0.0), length);
    EXPECT_DOUBLE_EQ(range.start.value + range.length.value + range.total.value, 0.0);
    const FileRange source = block->GetSourceFileRange();
    EXPECT_DOUBLE_EQ(source.start.value + source.length.value + source.total.value, 0.0);
    EXPECT_EQ(block->GetAverageSpeed(), 1.0);
    // Without a curve there is nothing to take the rate, and the call must simply do nothing.
    block->SetFrameRate(Rational{25, 1, ValueKey(0.0)});
    EXPECT_FALSE(block->IsCurveSpeedModified());
    EXPECT_FALSE(block->CanAddFrozenFrame(TimeKey(100.0), false, length));
    TimeKey start(0.0), end(500.0);
    // The answer is one empty range at 0, not an empty list.
    EXPECT_EQ(ToRanges(block->GetSourceFileRanges(start, end)), (Ranges{{0.0, 0.0}}));
    ASSERT_EQ(block->GetFileSegments().size(), 1u);
    // The single segment covers the whole 3000 ms source block, not just the 1000 ms being played.
    EXPECT_DOUBLE_EQ(block->GetFileSegments().begin()->second->sourceBlockDuration.value, 3000.0);
}

TEST(BlockDuration, NewTimedBlockHasAllDomainsEqual) {
    auto block = BlockDuration::Create(TimeKey(5000.0), true, nullptr);
    ASSERT_TRUE(block->HasCurveSpeed());
    EXPECT_FALSE(block->IsCurveSpeedModified());
    EXPECT_DOUBLE_EQ(block->GetFileDuration().value, 5000.0);
    EXPECT_DOUBLE_EQ(block->GetSourceBlockDuration().value, 5000.0);
    EXPECT_DOUBLE_EQ(block->GetPlayDuration().value, 5000.0);
    // The step of 312.5 is exact in binary and fits 5000 sixteen times, so the loop also tests the
    // very end.
    for (double t = 0.0; t <= 5000.0; t += 312.5) {
        const TimeKey time(t);
        EXPECT_NEAR(block->BlockToSourceBlock(time).value, t, 1e-9);
        EXPECT_NEAR(block->SourceBlockToCurve(time, false).value, t, 1e-9);
        EXPECT_NEAR(block->BlockTimeToSourceFileTime(time, false).value, t, 1e-9);
        EXPECT_NEAR(block->BlockTimeToFileTime(time).value, t, 1e-9);
        EXPECT_NEAR(block->FileTimeToBlockTime(time).value, t, 1e-9);
        EXPECT_NEAR(block->SourceFileTimeToBlockTime(time).value, t, 1e-9);
    }
    EXPECT_NEAR(block->GetAverageSpeed(), 1.0, 1e-12);
}

// The played range is 1000..3000, and in reverse block time t maps to 3000 - t: 0 gives 3000, 500
// gives 2500 and 2000 gives 1000.
TEST(BlockDuration, ReversePlayMirrorsThePlayedRange) {
    auto block = Read(5000.0, true, Timed(5000.0, 1000.0, 2000.0, true));
    EXPECT_TRUE(block->IsCurveSpeedReversed());
    EXPECT_DOUBLE_EQ(block->BlockToSourceBlock(TimeKey(0.0)).value, 3000.0);
    EXPECT_DOUBLE_EQ(block->BlockToSourceBlock(TimeKey(2000.0)).value, 1000.0);
    EXPECT_DOUBLE_EQ(block->BlockToSourceBlock(TimeKey(500.0)).value, 2500.0);
    for (double t : {0.0, 500.0, 2000.0}) {
        EXPECT_DOUBLE_EQ(block->SourceBlockToBlock(block->BlockToSourceBlock(TimeKey(t))).value, t);
        EXPECT_NEAR(block->FileTimeToBlockTime(block->BlockTimeToFileTime(TimeKey(t))).value, t, 1e-9);
    }
    // Mirroring works within the played length, so 500 becomes 2000 - 500 = 1500.
    EXPECT_DOUBLE_EQ(block->MirrorPlayTime(TimeKey(500.0)).value, 1500.0);
    // The source range does not depend on the direction; the file range runs backwards.
    const FileRange source = block->GetSourceFileRange();
    EXPECT_NEAR(source.start.value, 1000.0, 1e-9);
    EXPECT_NEAR(source.length.value, 2000.0, 1e-9);
    TimeKey length(0.0);
    const FileRange file = block->GetFileRange(TimeKey(0.0), length);
    // The length goes in as 0 and comes back as the full played length. It stays positive, while
    // the returned range shows the direction through its sign: it starts at 3000 and runs -2000.
    EXPECT_DOUBLE_EQ(length.value, 2000.0);
    EXPECT_NEAR(file.start.value, 3000.0, 1e-9);
    EXPECT_NEAR(file.length.value, -2000.0, 1e-9);
    EXPECT_NEAR(file.total.value, 5000.0, 1e-9);
}

TEST(BlockDuration, ConversionsClampTheirInput) {
    auto block = Read(5000.0, true, Timed(5000.0, 1000.0, 2000.0));
    // These conversions clamp to the whole 5000 ms block, although only 1000..3000 is played.
    EXPECT_DOUBLE_EQ(block->SourceBlockToFile(TimeKey(-5.0)).value,
                     block->SourceBlockToFile(TimeKey(0.0)).value);
    EXPECT_DOUBLE_EQ(block->SourceBlockToFile(TimeKey(6000.0)).value, 5000.0);
    EXPECT_DOUBLE_EQ(block->FileToSourceBlock(TimeKey(-5.0)).value, 0.0);
    EXPECT_DOUBLE_EQ(block->FileToSourceBlock(TimeKey(7000.0)).value, 5000.0);
    // Curve time is clamped into the played range, not the whole block.
    EXPECT_DOUBLE_EQ(block->SourceBlockToCurve(TimeKey(0.0), false).value, 1000.0);
    EXPECT_DOUBLE_EQ(block->SourceBlockToCurve(TimeKey(4500.0), false).value, 3000.0);
    EXPECT_DOUBLE_EQ(block->SourceFile2SourceBlock(TimeKey(-3.0)).value, 0.0);
    EXPECT_DOUBLE_EQ(block->SourceFile2SourceBlock(TimeKey(9000.0)).value, 5000.0);
}

TEST(BlockDuration, AStillSplitsTheTimelineIntoThreeSegments) {
    auto block = FrozenAt3000();
    const std::vector<SegmentView> segments = Segments(*block);
    ASSERT_EQ(segments.size(), 3u);
    // Columns are file start and length, source-block start and length, then source-file start and
    // length. The still takes 1000 ms of timeline but no footage, so its last value is 0 and the
    // tail goes on from the same source time, 3000.
    const double expected[3][6] = {
        {0, 3000, 0, 3000, 0, 3000}, {3000, 1000, 3000, 1000, 3000, 0}, {4000, 5000, 4000, 5000, 3000, 5000}};
    for (int i = 0; i < 3; ++i) {
        const SegmentView& s = segments[i];
        const double actual[6] = {s.fileStart,           s.fileDuration,    s.sourceBlockStart,
                                  s.sourceBlockDuration, s.sourceFileStart, s.sourceFileDuration};
        for (int j = 0; j < 6; ++j) EXPECT_NEAR(actual[j], expected[i][j], 1e-9) << i << "," << j;
        EXPECT_EQ(s.frozen, i == 1);
    }
    EXPECT_EQ(block->GetSourceBlockSegments().size(), 3u);
    EXPECT_DOUBLE_EQ(block->GetFileDuration().value, 9000.0);
    EXPECT_DOUBLE_EQ(block->GetSourceBlockDuration().value, 9000.0);
    EXPECT_DOUBLE_EQ(block->GetPlayDuration().value, 9000.0);

    // A segment owns its start but not its end: 3000 already belongs to the still and 4000 to the
    // tail.
    EXPECT_TRUE(block->getSegFromFileTime(TimeKey(3000.0))->frozenFrame);
    EXPECT_DOUBLE_EQ(block->getSegFromFileTime(TimeKey(4000.0))->fileStart.value, 4000.0);
    EXPECT_FALSE(block->getSegFromFileTime(TimeKey(4000.0))->frozenFrame);
    // The freeze point itself resolves to the moment after the still, 4000, so source time jumps
    // from 2999 to 4000 on the timeline.
    EXPECT_DOUBLE_EQ(block->SourceFile2SourceBlock(TimeKey(3000.0)).value, 4000.0);
    EXPECT_DOUBLE_EQ(block->SourceFile2SourceBlock(TimeKey(3001.0)).value, 4001.0);
    EXPECT_DOUBLE_EQ(block->SourceFile2SourceBlock(TimeKey(2999.0)).value, 2999.0);

    // Every block time inside the still shows source time 3000, so the time alone cannot be turned
    // back. The offset makes the way back unique: 3250 gives 3000 with offset 250, and the two
    // together give 3250 again.
    for (double t = 3000.0; t < 4000.0; t += 125.0) {
        const SourcePosition position = block->BlockTimeToSourcePosition(TimeKey(t));
        EXPECT_DOUBLE_EQ(position.time.value, 3000.0);
        EXPECT_TRUE(position.inFrozenFrame);
        EXPECT_DOUBLE_EQ(position.frozenOffset.value, t - 3000.0);
        EXPECT_DOUBLE_EQ(block->SourcePositionToBlockTime(position).value, t);
        EXPECT_DOUBLE_EQ(block->BlockTimeToSourceFileTime(TimeKey(t), true).value, 3000.0);
        EXPECT_DOUBLE_EQ(block->BlockTimeToSourceFileTime(TimeKey(t), false).value, 3000.0);
        EXPECT_TRUE(block->IsInFrozenFrame(TimeKey(t)));
    }
    // Past the still, the inserted 1000 ms is taken off again: 4500 shows 3500.
    EXPECT_DOUBLE_EQ(block->BlockTimeToSourceFileTime(TimeKey(4500.0), false).value, 3500.0);
    EXPECT_DOUBLE_EQ(block->BlockTimeToFileTime(TimeKey(3500.0)).value, 3500.0);
    const SourcePosition after = block->BlockTimeToSourcePosition(TimeKey(5000.0));
    EXPECT_FALSE(after.inFrozenFrame);
    EXPECT_DOUBLE_EQ(after.time.value, 4000.0);
    EXPECT_DOUBLE_EQ(block->SourcePositionToBlockTime(after).value, 5000.0);
    // Still time is left out of the speed: 9000 played minus 1000 frozen leaves 8000 for 8000 of
    // footage.
    EXPECT_NEAR(block->GetAverageSpeed(), 1.0, 1e-12);

    const std::vector<SFrozenFrame> frames = block->GetFrozenFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_DOUBLE_EQ(frames[0].id.value, 3000.0);
    EXPECT_DOUBLE_EQ(frames[0].blockStart.value, 3000.0);
    EXPECT_DOUBLE_EQ(frames[0].duration.value, 1000.0);
    // The lookup goes by id. The -1 values are placeholders that the call has to overwrite.
    SFrozenFrame info{TimeKey(3000.0), TimeKey(-1.0), TimeKey(-1.0)};
    EXPECT_TRUE(block->GetFrozenFrameInfo(info));
    EXPECT_DOUBLE_EQ(info.blockStart.value, 3000.0);
    TimeKey rest(0.0);
    // No still can be put inside another one. At 1000 it is possible, and the room reported is the
    // distance to the next still, 3000 - 1000 = 2000.
    EXPECT_FALSE(block->CanAddFrozenFrame(TimeKey(3500.0), true, rest));
    EXPECT_TRUE(block->CanAddFrozenFrame(TimeKey(1000.0), true, rest));
    EXPECT_DOUBLE_EQ(rest.value, 2000.0);
    // A time inside a still moves to its end; a time outside stays as it is.
    EXPECT_DOUBLE_EQ(block->SkipFrozenTime(TimeKey(3200.0)).value, 4000.0);
    EXPECT_DOUBLE_EQ(block->SkipFrozenTime(TimeKey(1200.0)).value, 1200.0);
}

// The searches treat a miss differently. The source-block search returns null and the frozen check
// returns false, both without logging, whereas the file-time search and the lookup by id log an
// error and throw.
TEST(BlockDuration, SegmentSearchesAtAndBeyondTheEnds) {
    auto block = FrozenAt3000();
    {
        LogCapture log;
        EXPECT_EQ(block->GetSegFromSourceBlockTime(TimeKey(-1.0)), nullptr);
        EXPECT_EQ(block->GetSegFromSourceBlockTime(TimeKey(9001.0)), nullptr);
        // The end of the block, 9000, still finds a segment; only times beyond it miss.
        EXPECT_NE(block->GetSegFromSourceBlockTime(TimeKey(9000.0)), nullptr);
        EXPECT_FALSE(block->IsInFrozenFrame(TimeKey(-500.0)));
        EXPECT_FALSE(block->IsInFrozenFrame(TimeKey(12000.0)));
        EXPECT_TRUE(log.Records().empty());
    }
    LogCapture log;
    EXPECT_THROW(block->getSegFromFileTime(TimeKey(9001.0)), std::runtime_error);
    EXPECT_THROW(block->GetFrozenFrame(TimeKey(1234.0)), std::runtime_error);
    EXPECT_EQ(log.Messages(LOGLEVEL_ERROR),
              (std::vector<std::string>{"getSegFromFileTime: Wrong searching time.",
                                        "GetFrozenFrame: Wrong frozen ID."}));
}

// A cut has to leave some length on both sides: 10 ms from either end is accepted and 5 ms is
// refused, for static blocks too.
TEST(BlockDuration, CanCutStaysClearOfTheEndsAndOfTrailingStills) {
    auto plain = BlockDuration::Create(TimeKey(5000.0), true, nullptr);
    EXPECT_FALSE(plain->CanCut(TimeKey(5.0)));
    EXPECT_TRUE(plain->CanCut(TimeKey(10.0)));
    EXPECT_TRUE(plain->CanCut(TimeKey(2500.0)));
    EXPECT_TRUE(plain->CanCut(TimeKey(4990.0)));
    EXPECT_FALSE(plain->CanCut(TimeKey(4995.0)));
    auto still = BlockDuration::Create(TimeKey(5000.0), false, nullptr);
    EXPECT_TRUE(still->CanCut(TimeKey(2500.0)));
    EXPECT_FALSE(still->CanCut(TimeKey(4995.0)));

    // A still at the very end whose coverage reaches the default duration: no tail segment.
    BlockFixture fixture = Timed(8000.0, 0.0, 8500.0);
    // A still stays on screen for its inserted plus its covered time, here 500 + 1000 = 1500, so
    // it fills 7000..8500. Its coverage ends at 8000, the end of the footage, which leaves nothing
    // for a third segment.
    fixture.stills = {{7000.0, 500.0, 7000.0, 1000.0}};
    auto trailing = Read(8000.0, true, fixture);
    ASSERT_EQ(trailing->GetFileSegments().size(), 2u);
    EXPECT_DOUBLE_EQ(trailing->GetSourceBlockDuration().value, 8500.0);
    EXPECT_DOUBLE_EQ(trailing->GetFileDuration().value, 8500.0);
    EXPECT_TRUE(trailing->CanCut(TimeKey(6000.0)));
    // Only still time follows 7200, so a cut there would leave a part without footage. For the
    // same reason SkipFrozenTime has nowhere to go and returns its input.
    EXPECT_FALSE(trailing->CanCut(TimeKey(7200.0)));
    EXPECT_DOUBLE_EQ(trailing->SkipFrozenTime(TimeKey(7200.0)).value, 7200.0);
    // The covered footage is never on screen.
    EXPECT_DOUBLE_EQ(trailing->SourcePositionToBlockTime({TimeKey(7500.0), false, TimeKey(0.0)}).value, -1.0);
}

// The coverage of the first still ends at 3500, exactly where the second one freezes. Each is on
// screen for 500 + 500 = 1000, which gives segments starting at 0, 3000, 4000 and 5000, with no
// zero-length piece in between.
TEST(BlockDuration, BackToBackStillsLeaveNoEmptySegment) {
    BlockFixture fixture = Timed(8000.0, 0.0, 9000.0);
    fixture.stills = {{3500.0, 500.0, 3500.0, 500.0}, {3000.0, 500.0, 3000.0, 500.0}};
    auto block = Read(8000.0, true, fixture);
    const std::vector<SegmentView> segments = Segments(*block);
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_FALSE(segments[0].frozen);
    EXPECT_TRUE(segments[1].frozen);
    EXPECT_TRUE(segments[2].frozen);
    EXPECT_FALSE(segments[3].frozen);
    // Each segment must begin where the one before it ends, on both timelines, because a gap or
    // overlap would break the searches by time.
    for (std::size_t i = 1; i < segments.size(); ++i) {
        EXPECT_DOUBLE_EQ(segments[i].fileStart, segments[i - 1].fileStart + segments[i - 1].fileDuration);
        EXPECT_DOUBLE_EQ(segments[i].sourceBlockStart,
                         segments[i - 1].sourceBlockStart + segments[i - 1].sourceBlockDuration);
    }
    EXPECT_DOUBLE_EQ(block->GetFileDuration().value, 9000.0);
}

TEST(BlockDuration, SourceFileRangesForwardReversedAndFixed) {
    auto forward = Read(5000.0, true, Timed(5000.0, 1000.0, 3000.0));
    // Both arguments are in and out: block times go in and the source-file times of the whole
    // stretch come back, here 0 and 3000 turning into 1000 and 4000.
    TimeKey start(0.0), end(3000.0);
    EXPECT_EQ(ToRanges(forward->GetSourceFileRanges(start, end)), (Ranges{{1000.0, 4000.0}}));
    EXPECT_DOUBLE_EQ(start.value, 1000.0);
    EXPECT_DOUBLE_EQ(end.value, 4000.0);

    auto reversed = Read(9000.0, true, Timed(9000.0, 0.0, 9000.0, true));
    reversed->SetFrameRate(Rational{25, 1, ValueKey(0.0)});
    EXPECT_DOUBLE_EQ(reversed->GetCurveSpeed()->GetFrameDuration().value, 40.0);
    // Both have to be set again before each query, since the previous call wrote its result into
    // them.
    start = 0.0;
    end = 9000.0;
    // Reversed footage comes in pieces in playing order, each running from high to low: two of
    // 4000 ms and a remainder of 1000. The out values are still ordered low to high.
    EXPECT_EQ(ToRanges(reversed->GetSourceFileRanges(start, end)),
              (Ranges{{9000.0, 5000.0}, {5000.0, 1000.0}, {1000.0, 0.0}}));
    EXPECT_DOUBLE_EQ(start.value, 0.0);
    EXPECT_DOUBLE_EQ(end.value, 9000.0);

    // A fixed source time overrides the range: the answer is that one moment as an empty range,
    // and start and end are left alone.
    forward->SetFixedSourceTime(TimeKey(1234.0));
    start = 10.0;
    end = 20.0;
    EXPECT_EQ(ToRanges(forward->GetSourceFileRanges(start, end)), (Ranges{{1234.0, 1234.0}}));
    EXPECT_DOUBLE_EQ(start.value, 10.0);
    EXPECT_DOUBLE_EQ(end.value, 20.0);

    // A still that covers nothing leaves the footage one read; one that covers footage splits it at
    // the freeze point and goes on from the coverage end.
    auto frozen = FrozenAt3000();
    start = 1000.0;
    end = 6000.0;
    EXPECT_EQ(ToRanges(frozen->GetSourceFileRanges(start, end)), (Ranges{{1000.0, 5000.0}}));
    BlockFixture covering = Timed(8000.0, 0.0, 8500.0);
    // The still is on screen for 500 + 1000 = 1500, from 3000 to 4500. Block time 6000 is 1500
    // past that, so the second range ends at 4000 + 1500 = 5500.
    covering.stills = {{3000.0, 500.0, 3000.0, 1000.0}};
    auto skipping = Read(8000.0, true, covering);
    start = 1000.0;
    end = 6000.0;
    EXPECT_EQ(ToRanges(skipping->GetSourceFileRanges(start, end)),
              (Ranges{{1000.0, 3000.0}, {4000.0, 5500.0}}));
}

// A zero numerator, a negative numerator and a zero denominator each log one warning and keep the
// current frame duration of 100.
TEST(BlockDuration, SetFrameRateIgnoresRatesThatAreNotPositive) {
    auto block = BlockDuration::Create(TimeKey(5000.0), true, nullptr);
    LogCapture log;
    for (const Rational& rate :
         {Rational{0, 1, ValueKey(0.0)}, Rational{-25, 1, ValueKey(0.0)}, Rational{25, 0, ValueKey(0.0)}}) {
        block->SetFrameRate(rate);
        EXPECT_DOUBLE_EQ(block->GetCurveSpeed()->GetFrameDuration().value, 100.0);
    }
    EXPECT_EQ(log.Messages(LOGLEVEL_WARN).size(), 3u);
    // A fractional rate must not be rounded: 1000 * 1001 / 30000 is about 33.37 ms.
    block->SetFrameRate(Rational{30000, 1001, ValueKey(0.0)});
    EXPECT_NEAR(block->GetCurveSpeed()->GetFrameDuration().value, 1001.0 / 30.0, 1e-9);
}

TEST(BlockDuration, AverageSpeedCountsOnlyPlayedStills) {
    // Played file time 5000..8000 lies after the still: footage only, speed 1.
    BlockFixture after = Timed(8000.0, 5000.0, 3000.0);
    after.stills = {{3000.0, 1000.0, 3000.0, 0.0}};
    auto block = Read(8000.0, true, after);
    EXPECT_NEAR(block->GetAverageSpeed(), 1.0, 1e-9);

    // Stills filling the played range: no footage plays.
    BlockFixture still = Timed(1000.0, 0.0, 500.0);
    still.stills = {{0.0, 2000.0, 0.0, 1000.0}};
    auto frozen = Read(1000.0, true, still);
    EXPECT_DOUBLE_EQ(frozen->GetPlayDuration().value, 500.0);
    const double speed = frozen->GetAverageSpeed();
    EXPECT_TRUE(std::isfinite(speed));
    EXPECT_EQ(speed, 0.0);
}

// With no stills and no change in length, the bracket stays silent.
TEST(BlockDuration, StretchBracketReportsChangedLengthsOnly) {
    auto plain = BlockDuration::Create(TimeKey(5000.0), true, nullptr);
    int calls = 0;
    plain->SetCallbacks(
        nullptr, [&](const StretchedInfoVec&, const StretchedInfoVec&) { ++calls; }, nullptr);
    plain->BeginStretch();
    plain->EndStretch();
    EXPECT_EQ(calls, 0);

    auto frozen = FrozenAt3000();
    std::vector<std::pair<StretchedInfoVec, StretchedInfoVec>> received;
    frozen->SetCallbacks(
        nullptr,
        [&](const StretchedInfoVec& file, const StretchedInfoVec& source) {
            received.emplace_back(file, source);
        },
        nullptr);
    // Without a begin the lists are empty: nothing is read past them and nothing is told.
    frozen->EndStretch();
    EXPECT_TRUE(received.empty());
    // A still collected at the beginning is reported even when its length is unchanged, here
    // 3000..4000 with a new duration of 1000. The block's own item appears only if the block
    // length changed; it is 9000 both times, so the source list is empty.
    frozen->BeginStretch();
    frozen->EndStretch();
    ASSERT_EQ(received.size(), 1u);
    const StretchedInfoVec& file = received[0].first;
    ASSERT_EQ(file.infos.size(), 1u);
    EXPECT_DOUBLE_EQ(file.infos[0].start.value, 3000.0);
    EXPECT_DOUBLE_EQ(file.infos[0].end.value, 4000.0);
    EXPECT_DOUBLE_EQ(file.infos[0].newDuration.value, 1000.0);
    EXPECT_DOUBLE_EQ(file.duration.value, 9000.0);
    EXPECT_DOUBLE_EQ(file.validEnd.value, 9000.0);
    EXPECT_TRUE(received[0].second.infos.empty());
    EXPECT_DOUBLE_EQ(received[0].second.duration.value, 9000.0);
    // A second end without a begin has no block item left and still reports the stills.
    frozen->EndStretch();
    EXPECT_EQ(received.size(), 2u);
}

TEST(BlockDuration, EndStretchUsesOnlyTheItemsItsBeginCollected) {
    // The bracket opens on a block without stills; a read in between brings one in.
    auto block = BlockDuration::Create(TimeKey(8000.0), true, nullptr);
    // At this point the bracket holds the block's 8000 ms and no stills.
    block->BeginStretch();
    BlockFixture fixture = Timed(8000.0, 0.0, 9000.0);
    fixture.stills = {{3000.0, 1000.0, 3000.0, 0.0}};
    block->Unserialize(blocktest::Parse(fixture.Json()));
    std::vector<std::pair<StretchedInfoVec, StretchedInfoVec>> received;
    // Reading stretches the block and tells the listener itself, so the callbacks are set only
    // afterwards and the list holds just what EndStretch sends.
    block->SetCallbacks(
        nullptr,
        [&](const StretchedInfoVec& file, const StretchedInfoVec& source) {
            received.emplace_back(file, source);
        },
        nullptr);
    block->EndStretch();
    ASSERT_EQ(received.size(), 1u);
    // The still arrived after the begin, so it is not reported, but the block item shows the
    // growth from 8000 to 9000.
    EXPECT_TRUE(received[0].first.infos.empty());
    ASSERT_EQ(received[0].second.infos.size(), 1u);
    EXPECT_DOUBLE_EQ(received[0].second.infos[0].end.value, 8000.0);
    EXPECT_DOUBLE_EQ(received[0].second.infos[0].newDuration.value, 9000.0);
}

// The first callback stays in place and a later one for the same slot is ignored, so a listener
// cannot be replaced this way.
TEST(BlockDuration, CallbacksAreTakenOnlyWhereNoneIsSet) {
    auto block = BlockDuration::Create(TimeKey(5000.0), false, nullptr);
    std::vector<int> seen;
    block->SetCallbacks([&](const CutInfo&, const CutInfo&) { seen.push_back(1); }, nullptr, nullptr);
    block->SetCallbacks([&](const CutInfo&, const CutInfo&) { seen.push_back(2); }, nullptr, nullptr);
    block->NotifyCut(CutInfo{}, CutInfo{});
    EXPECT_EQ(seen, (std::vector<int>{1}));
}

// The fixture combines a shaped curve, reverse play, a partial range and a covering still, so a
// value lost in copying shows in the text or in the conversions.
TEST(BlockDuration, CloneAndValueCopyTakeEveryValue) {
    BlockFixture fixture = Timed(8000.0, 500.0, 6000.0, true);
    fixture.curve = blocktest::CurveJson(8000.0, {{0.0}, {4000.0, 2.0, 2.0}, {8000.0}}, 1.5);
    fixture.stills = {{3000.0, 1000.0, 3000.0, 200.0}};
    auto source = Read(8000.0, true, fixture);
    source->SetFixedSourceTime(TimeKey(42.0));
    auto clone = source->Clone(nullptr);
    EXPECT_EQ(ToText(*clone), ToText(*source));
    EXPECT_DOUBLE_EQ(clone->GetFixedSourceTime().value, 42.0);
    // The clone must own separate curve and still objects; if they were shared, changing one block
    // would change the other.
    EXPECT_NE(clone->GetCurveSpeed(), source->GetCurveSpeed());
    EXPECT_NE(clone->GetFrozenFrameMap().begin()->second, source->GetFrozenFrameMap().begin()->second);
    for (double t : {0.0, 1234.0, 2500.0, 5000.0}) {
        EXPECT_DOUBLE_EQ(clone->BlockTimeToFileTime(TimeKey(t)).value,
                         source->BlockTimeToFileTime(TimeKey(t)).value);
    }
    // This block lives on the stack with no shared_ptr owner. Clone needs such an owner, so it
    // throws here, and blocks meant for cloning should come from Create.
    BlockDuration loose(TimeKey(100.0), false, nullptr);
    EXPECT_THROW(loose.Clone(nullptr), std::bad_weak_ptr);
}

TEST(BlockDuration, ValueCopyAcrossKindsLogsAndChangesNothing) {
    auto timed = Read(5000.0, true, Timed(5000.0, 1000.0, 2000.0));
    const std::string before = ToText(*timed);
    // One candidate differs in kind and the other only in default duration, 4000 against 5000.
    // Both are refused with the same message, and the refusal is logged, not thrown, so callers
    // get no other sign of it.
    for (const auto& other : {BlockDuration::Create(TimeKey(5000.0), false, nullptr),
                              BlockDuration::Create(TimeKey(4000.0), true, nullptr)}) {
        LogCapture log;
        timed->ValueCopy(other);
        EXPECT_EQ(
            log.Messages(LOGLEVEL_ERROR),
            (std::vector<std::string>{"BlockDuration's value copied failed: different resource type."}));
        EXPECT_EQ(ToText(*timed), before);
    }
}

}  // namespace
