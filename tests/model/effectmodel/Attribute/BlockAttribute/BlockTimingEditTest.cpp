// The timing workers of a block duration: cut, trim, play duration and the still edits, with the
// cut and stretch records they hand to the settings.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "BlockTestSupport.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSpeed.h"

using blocktest::BlockFixture;
using blocktest::CurveJson;
using blocktest::Read;
using blocktest::Still;
using blocktest::Timed;

namespace {

// One expected stretch entry: the region as it was before the edit, and the length it has
// afterwards. A still that is removed has newDuration 0, and a region played at half speed has
// twice its old length.
struct Item {
    double start;
    double end;
    double newDuration;
    bool frozen;
};

// What a duration tells its settings.
struct Recorder {
    // In both lists the first of a pair is in file time and the second in source-block time. The
    // order of arrival is kept, since one edit can send several records.
    std::vector<std::pair<CutInfo, CutInfo>> cuts;
    std::vector<std::pair<StretchedInfoVec, StretchedInfoVec>> stretches;

    void Attach(BlockDuration& duration) {
        // The callbacks hold this recorder's address, so it must stay where it is while the
        // duration is edited. Tests attach after reading, so that just the edits under test are
        // recorded.
        duration.SetCallbacks(
            [this](const CutInfo& f, const CutInfo& b) { cuts.emplace_back(f, b); },
            [this](const StretchedInfoVec& f, const StretchedInfoVec& b) { stretches.emplace_back(f, b); },
            nullptr);
    }
};

void ExpectItems(const StretchedInfoVec& record, const std::vector<Item>& items) {
    // The sizes must match before the loop indexes both lists. On a mismatch this helper returns,
    // but the calling test continues.
    ASSERT_EQ(record.infos.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_NEAR(record.infos[i].start.value, items[i].start, 1e-6) << i;
        EXPECT_NEAR(record.infos[i].end.value, items[i].end, 1e-6) << i;
        EXPECT_NEAR(record.infos[i].newDuration.value, items[i].newDuration, 1e-6) << i;
        EXPECT_EQ(record.infos[i].frozen, items[i].frozen) << i;
    }
}

// A timed 8000 ms block playing file time [start, start + length) with stills of inserted time.
BlockFixture WithStills(double start, double length, const std::vector<Still>& stills) {
    BlockFixture fixture = Timed(8000.0, start, length);
    // Inserted time is added to the file duration, so stills of 500 and 300 give 8800; coverage
    // adds nothing. The played length is not extended, so a caller who wants the whole block
    // passes 8500 for one still of 500.
    for (const Still& still : stills) fixture.fileDuration += still.inserted;
    fixture.stills = stills;
    return fixture;
}

std::string Text(BlockDuration& duration) {
    return blocktest::ToText(duration);
}

}  // namespace

TEST(BlockCut, ACutInsideAStillMovesToItsEndAndKeepsTheStill) {
    auto duration = Read(8000.0, true, WithStills(0.0, 8500.0, {{2000.0, 500.0, 2000.0, 0.0}}));
    ASSERT_NEAR(duration->GetPlayDuration().value, 8500.0, 1e-6);
    // The still plays over [2000, 2500). A cut at 2200 would split it, so the cut moves to 2500
    // and 2500 ms remain, with the still whole.
    EXPECT_TRUE(duration->DoCut(TimeKey(2200.0), BlockSide::Left));
    EXPECT_NEAR(duration->GetPlayDuration().value, 2500.0, 1e-6);
    EXPECT_NEAR(duration->GetValidFileDuration().value, 2500.0, 1e-6);
    EXPECT_EQ(duration->GetFrozenFrames().size(), 1u);
}

TEST(BlockCut, ReversedLeftKeepsWhatPlaysFirstAndRightKeepsTheTailMargin) {
    auto reversed = Read(8000.0, true, Timed(8000.0, 0.0, 8000.0, true));
    EXPECT_TRUE(reversed->DoCut(TimeKey(3000.0), BlockSide::Left));
    // Played backwards, the block starts at file time 8000, so its first 3000 ms come from [5000,
    // 8000). Keeping the left part therefore moves the start to 5000.
    EXPECT_NEAR(reversed->GetValidSourceBlockStart().value, 5000.0, 1e-6);
    EXPECT_NEAR(reversed->GetPlayDuration().value, 3000.0, 1e-6);

    // A curve that is not constant is cut too: the margin after the play end stays as it was.
    BlockFixture fixture = Timed(8000.0, 1000.0, 5000.0);
    fixture.curve = CurveJson(8000.0, {{0.0}, {4000.0, 2.0, 2.0}, {8000.0}});
    auto curved = Read(8000.0, true, fixture);
    // With a middle speed of 2, play time and file time differ, so the margin and the play length
    // are measured first and compared afterwards instead of being written as fixed numbers.
    const double margin = (curved->GetSourceBlockDuration() - curved->PlayEnd()).value;
    const double play = curved->GetPlayDuration().value;
    Recorder recorder;
    recorder.Attach(*curved);
    // Keeping the right side drops the first 1000 ms of play, so the start moves and the end
    // stays.
    ASSERT_TRUE(curved->DoCut(TimeKey(1000.0), BlockSide::Right));
    EXPECT_NEAR((curved->GetSourceBlockDuration() - curved->PlayEnd()).value, margin, 1e-3);
    EXPECT_NEAR(curved->GetPlayDuration().value, play - 1000.0, 1e-3);
    ASSERT_EQ(recorder.cuts.size(), 1u);
    // A timed block keeps its time origin, so the record is not rebased. It gives the range that
    // was kept, in file time first and source-block time second.
    EXPECT_FALSE(recorder.cuts[0].second.rebase);
    EXPECT_NEAR(recorder.cuts[0].second.start.value, curved->GetValidSourceBlockStart().value, 1e-6);
    EXPECT_NEAR(recorder.cuts[0].first.end.value,
                (curved->GetValidFileStart() + curved->GetValidFileDuration()).value, 1e-6);
}

TEST(BlockCut, CuttingAwayStillsSendsOneEmptyItemPerStillThenTheRemovedRegion) {
    auto duration = Read(
        8000.0, true, WithStills(0.0, 8800.0, {{6000.0, 500.0, 6000.0, 0.0}, {7000.0, 300.0, 7000.0, 0.0}}));
    Recorder recorder;
    recorder.Attach(*duration);
    // Both stills lie after 3000 and are dropped with the right part, which takes the file from
    // 8800 back to 8000.
    ASSERT_TRUE(duration->DoCut(TimeKey(3000.0), BlockSide::Left));
    EXPECT_TRUE(duration->GetFrozenFrames().empty());
    EXPECT_NEAR(duration->GetFileDuration().value, 8000.0, 1e-6);
    EXPECT_NEAR(duration->GetPlayDuration().value, 3000.0, 1e-6);
    EXPECT_NEAR(duration->GetValidFileDuration().value, 3000.0, 1e-6);
    ASSERT_EQ(recorder.stretches.size(), 2u);
    // The second still freezes at 7000 but is listed from 7500, because the first one has already
    // pushed it back by 500. Both regions are given in times from before either was removed.
    ExpectItems(recorder.stretches[0].first, {{6000.0, 6500.0, 0.0, false}, {7500.0, 7800.0, 0.0, false}});
    ExpectItems(recorder.stretches[0].second, {{6000.0, 6500.0, 0.0, false}, {7500.0, 7800.0, 0.0, false}});
    // The removed part follows in a record of its own, in source-block time alone: [3000, 8000)
    // keeps its length of 5000, and the file side is empty.
    EXPECT_TRUE(recorder.stretches[1].first.infos.empty());
    ExpectItems(recorder.stretches[1].second, {{3000.0, 8000.0, 5000.0, false}});
}

TEST(BlockCut, AStaticBlockIsRebasedAndATrimStaysInItsRange) {
    auto still = BlockDuration::Create(TimeKey(5000.0), false, nullptr);
    Recorder recorder;
    recorder.Attach(*still);
    // A cut 5 ms from the start is refused and must leave no record, as the count of one below
    // shows.
    EXPECT_FALSE(still->DoCut(TimeKey(5.0), BlockSide::Right));
    ASSERT_TRUE(still->DoCut(TimeKey(2000.0), BlockSide::Right));
    // A static block has no source material to keep beyond the cut, so its source range shrinks to
    // 3000 and starts at 0 again. The record still gives the kept range in the old times, [2000,
    // 5000).
    EXPECT_NEAR(still->GetSourceBlockDuration().value, 3000.0, 1e-6);
    EXPECT_NEAR(still->GetValidSourceBlockStart().value, 0.0, 1e-6);
    EXPECT_NEAR(still->GetPlayDuration().value, 3000.0, 1e-6);
    ASSERT_EQ(recorder.cuts.size(), 1u);
    EXPECT_NEAR(recorder.cuts[0].first.start.value, 2000.0, 1e-6);
    EXPECT_NEAR(recorder.cuts[0].first.end.value, 5000.0, 1e-6);

    // It plays [1000, 6000) of 8000, which leaves 1000 ms of room on the left and 2000 on the
    // right.
    auto timed = Read(8000.0, true, Timed(8000.0, 1000.0, 5000.0));
    const std::string before = Text(*timed);
    // A trim by zero succeeds without changing anything. The next two would put the start at -500
    // and the end at 8500, so they are refused outright, not shortened to fit.
    EXPECT_TRUE(timed->DoTrim(BlockSide::Left, TimeKey(0.0)));
    EXPECT_FALSE(timed->DoTrim(BlockSide::Left, TimeKey(-1500.0)));
    EXPECT_FALSE(timed->DoTrim(BlockSide::Right, TimeKey(2500.0)));
    EXPECT_EQ(Text(*timed), before);
    // A positive left trim moves the start inwards: 1000 + 500 is 1500, and 4500 of the 5000 ms
    // are left.
    ASSERT_TRUE(timed->DoTrim(BlockSide::Left, TimeKey(500.0)));
    EXPECT_NEAR(timed->GetValidSourceBlockStart().value, 1500.0, 1e-6);
    EXPECT_NEAR(timed->GetPlayDuration().value, 4500.0, 1e-6);
    EXPECT_NEAR(timed->GetValidFileStart().value, 1500.0, 1e-6);
    // The right edge may move up to the end of the source: 6000 + 2000 is exactly 8000.
    ASSERT_TRUE(timed->DoTrim(BlockSide::Right, TimeKey(2000.0)));
    EXPECT_NEAR(timed->PlayEnd().value, 8000.0, 1e-6);
}

TEST(BlockPlayDuration, DoublingScalesStillsAndSpeedAndMovesTheStart) {
    // The still comes before the played range, which is [2000, 6000) of a file of 8400. It is not
    // seen in play, yet its length decides where the range starts.
    auto duration = Read(8000.0, true, WithStills(2000.0, 4000.0, {{1000.0, 400.0, 1000.0, 0.0}}));
    ASSERT_NEAR(duration->GetPlayDuration().value, 4000.0, 1e-6);
    Recorder recorder;
    recorder.Attach(*duration);
    // The present duration, one as short as 9 ms and a negative one are refused. None of them
    // sends a record, so the count below stays at one.
    EXPECT_FALSE(duration->DoSetPlayDuration(TimeKey(4000.0)));
    EXPECT_FALSE(duration->DoSetPlayDuration(TimeKey(9.0)));
    EXPECT_FALSE(duration->DoSetPlayDuration(TimeKey(-100.0)));
    ASSERT_TRUE(duration->DoSetPlayDuration(TimeKey(8000.0)));
    EXPECT_NEAR(duration->GetCurveSpeed()->GetBaseSpeed().value, 0.5, 1e-9);
    EXPECT_NEAR(duration->GetFrozenFrame(TimeKey(1000.0))->mInsertedDuration.value, 800.0, 1e-6);
    // Twice the length means half the speed and a still of 800 instead of 400. The 400 ms added
    // before the range push its start from 2000 to 2400 in file time.
    EXPECT_NEAR(duration->GetValidFileStart().value, 2400.0, 1e-6);
    EXPECT_NEAR(duration->GetPlayDuration().value, 8000.0, 1e-3);
    ASSERT_EQ(recorder.stretches.size(), 1u);
    // In file time just the still grows, as slower play does not lengthen the source. In block
    // time the whole 8400 becomes 16800.
    ExpectItems(recorder.stretches[0].first, {{1000.0, 1400.0, 800.0, false}});
    ExpectItems(recorder.stretches[0].second, {{0.0, 8400.0, 16800.0, false}});

    auto still = BlockDuration::Create(TimeKey(5000.0), false, nullptr);
    Recorder staticRecorder;
    staticRecorder.Attach(*still);
    ASSERT_TRUE(still->DoSetPlayDuration(TimeKey(2500.0)));
    EXPECT_NEAR(still->GetPlayDuration().value, 2500.0, 1e-6);
    ASSERT_EQ(staticRecorder.stretches.size(), 1u);
    // A static block has no curve to slow down or speed up; its own length changes, recorded as
    // 5000 becoming 2500.
    ExpectItems(staticRecorder.stretches[0].second, {{0.0, 5000.0, 2500.0, false}});
}

TEST(FrozenFrameEdit, AddInsertsOrCoversAndIsRefusedWhereNoStillFits) {
    auto still = BlockDuration::Create(TimeKey(5000.0), false, nullptr);
    // A static block takes no stills: adding is refused, none can be released, and clearing
    // reports that nothing was done.
    EXPECT_FALSE(still->DoAddFrozenFrame(TimeKey(1000.0), TimeKey(500.0), false, nullptr));
    EXPECT_FALSE(still->CanReleaseFrozenFrame(TimeKey(0.0)));
    EXPECT_FALSE(still->DoClearFrozenFrames());

    auto held = Read(8000.0, true, WithStills(0.0, 8500.0, {{2000.0, 500.0, 2000.0, 0.0}}));
    const std::string before = Text(*held);
    // The time 2200 falls inside the hold [2000, 2500), where no second still can start. A still
    // of length zero is refused as well, and the text comparison shows that these attempts leave
    // no trace.
    EXPECT_FALSE(held->DoAddFrozenFrame(TimeKey(2200.0), TimeKey(300.0), false, nullptr));
    // At the freeze time of the still already there.
    EXPECT_FALSE(held->DoAddFrozenFrame(TimeKey(2000.0), TimeKey(300.0), false, nullptr));
    EXPECT_FALSE(held->DoAddFrozenFrame(TimeKey(4000.0), TimeKey(0.0), false, nullptr));
    EXPECT_EQ(Text(*held), before);

    auto inserted = Read(8000.0, true, Timed(8000.0, 0.0, 8000.0));
    Recorder recorder;
    recorder.Attach(*inserted);
    SFrozenFrame out{};
    ASSERT_TRUE(inserted->DoAddFrozenFrame(TimeKey(3000.0), TimeKey(500.0), false, &out));
    // Without covering, the 500 ms are put between the frames around 3000, so play and file both
    // grow to 8500.
    EXPECT_NEAR(inserted->GetPlayDuration().value, 8500.0, 1e-6);
    EXPECT_NEAR(inserted->GetFileDuration().value, 8500.0, 1e-6);
    EXPECT_NEAR(out.id.value, 3000.0, 1e-6);
    EXPECT_NEAR(out.blockStart.value, 3000.0, 1e-6);
    EXPECT_NEAR(out.duration.value, 500.0, 1e-6);
    ASSERT_EQ(recorder.stretches.size(), 1u);
    // The region is empty before the edit, from 3000 to 3000, and 500 long after it. The frozen
    // flag marks this as time held on a frame, not as stretched material.
    ExpectItems(recorder.stretches[0].first, {{3000.0, 3000.0, 500.0, true}});
    ExpectItems(recorder.stretches[0].second, {{3000.0, 3000.0, 500.0, true}});

    auto covered = Read(8000.0, true, Timed(8000.0, 0.0, 8000.0));
    Recorder coverRecorder;
    coverRecorder.Attach(*covered);
    ASSERT_TRUE(covered->DoAddFrozenFrame(TimeKey(3000.0), TimeKey(500.0), true, &out));
    // With covering, the held frame takes the place of [3000, 3500). Both lengths stay at 8000,
    // and as no time moves, no stretch record is sent.
    EXPECT_NEAR(covered->GetPlayDuration().value, 8000.0, 1e-6);
    EXPECT_NEAR(covered->GetFileDuration().value, 8000.0, 1e-6);
    EXPECT_NEAR(covered->GetFrozenFrame(TimeKey(3000.0))->mCoverageSourceFileDuration.value, 500.0, 1e-6);
    EXPECT_NEAR(out.duration.value, 500.0, 1e-6);
    EXPECT_TRUE(coverRecorder.stretches.empty());
}

TEST(FrozenFrameEdit, TrimActsOnTheRightEdgeAndMirrorsUnderReverse) {
    auto plain = Read(8000.0, true, WithStills(0.0, 8500.0, {{2000.0, 500.0, 2000.0, 0.0}}));
    const std::string before = Text(*plain);
    // A zero trim counts as done, with the text unchanged.
    EXPECT_TRUE(plain->DoTrimFrozenFrame(TimeKey(2000.0), BlockSide::Left, TimeKey(0.0), false));
    EXPECT_EQ(Text(*plain), before);
    // Moving the left edge outwards by 100 lengthens the still from 500 to 600; its freeze time,
    // and with it its id, stays 2000.
    ASSERT_TRUE(plain->DoTrimFrozenFrame(TimeKey(2000.0), BlockSide::Left, TimeKey(-100.0), false));
    EXPECT_NEAR(plain->GetFrozenFrame(TimeKey(2000.0))->mInsertedDuration.value, 600.0, 1e-6);

    BlockFixture fixture = WithStills(0.0, 8500.0, {{2000.0, 500.0, 2000.0, 0.0}});
    fixture.reverse = true;
    auto reversed = Read(8000.0, true, fixture);
    // Under reverse play, moving the right edge outwards by 100 also gives 600 of inserted time,
    // and the block grows from 8500 to 8600.
    ASSERT_TRUE(reversed->DoTrimFrozenFrame(TimeKey(2000.0), BlockSide::Right, TimeKey(100.0), false));
    EXPECT_NEAR(reversed->GetFrozenFrame(TimeKey(2000.0))->mInsertedDuration.value, 600.0, 1e-6);
    EXPECT_NEAR(reversed->GetPlayDuration().value, 8600.0, 1e-6);

    // Inserted 500 and covering 300: shrinking the end by the coverage drops just the coverage.
    auto both = Read(8000.0, true, WithStills(0.0, 8500.0, {{2000.0, 500.0, 2000.0, 300.0}}));
    Recorder recorder;
    recorder.Attach(*both);
    ASSERT_TRUE(both->DoTrimFrozenFrame(TimeKey(2000.0), BlockSide::Right, TimeKey(-300.0), true));
    EXPECT_NEAR(both->GetFrozenFrame(TimeKey(2000.0))->mCoverageSourceFileDuration.value, 0.0, 1e-6);
    EXPECT_NEAR(both->GetFrozenFrame(TimeKey(2000.0))->mInsertedDuration.value, 500.0, 1e-6);
    // The covered 300 ms of the file play again in place of the hold, so the block keeps its 8500
    // ms although the still is shorter.
    EXPECT_NEAR(both->GetPlayDuration().value, 8500.0, 1e-6);
    // Growing the coverage keeps the length of the block.
    ASSERT_TRUE(both->DoTrimFrozenFrame(TimeKey(2000.0), BlockSide::Right, TimeKey(200.0), true));
    EXPECT_NEAR(both->GetFrozenFrame(TimeKey(2000.0))->mCoverageSourceFileDuration.value, 200.0, 1e-6);
    EXPECT_NEAR(both->GetPlayDuration().value, 8500.0, 1e-6);
}

TEST(FrozenFrameEdit, AStillFillingThePlayedRangeStaysAndOthersAreReleased) {
    // The still at 2000 holds file time [2000, 5000); the block plays [2100, 4100) of it.
    auto filled =
        Read(8000.0, true,
             WithStills(2100.0, 2000.0, {{2000.0, 3000.0, 2000.0, 0.0}, {6000.0, 200.0, 6000.0, 0.0}}));
    // Releasing the still at 2000 would take away all of the played range, so it is refused. The
    // one at 6000 lies at [9000, 9200) in file time, outside the range, and can go.
    EXPECT_FALSE(filled->CanReleaseFrozenFrame(TimeKey(2000.0)));
    EXPECT_TRUE(filled->CanReleaseFrozenFrame(TimeKey(6000.0)));
    const std::string before = Text(*filled);
    EXPECT_FALSE(filled->DoReleaseFrozenFrame(TimeKey(2000.0)));
    EXPECT_EQ(Text(*filled), before);
    // Clearing releases what it can and succeeds even though one still remains. The file loses the
    // 200 ms of the released one, from 11200 to 11000, and the played range stays, since that
    // still came after it.
    ASSERT_TRUE(filled->DoClearFrozenFrames());
    ASSERT_EQ(filled->GetFrozenFrames().size(), 1u);
    EXPECT_NEAR(filled->GetFrozenFrames()[0].id.value, 2000.0, 1e-6);
    EXPECT_NEAR(filled->GetValidFileStart().value, 2100.0, 1e-6);
    EXPECT_NEAR(filled->GetValidFileDuration().value, 2000.0, 1e-6);
    EXPECT_NEAR(filled->GetFileDuration().value, 11000.0, 1e-6);

    // A still overlapping the start of the played range: the range then starts at its freeze.
    auto overlapping = Read(8000.0, true, WithStills(2500.0, 3000.0, {{2000.0, 1000.0, 2000.0, 0.0}}));
    Recorder recorder;
    recorder.Attach(*overlapping);
    // The still holds [2000, 3000) and play starts at 2500, in its middle. Release takes 500 of
    // the 3000 played ms, leaving 2500 from the freeze time on.
    ASSERT_TRUE(overlapping->DoReleaseFrozenFrame(TimeKey(2000.0)));
    EXPECT_NEAR(overlapping->GetValidFileStart().value, 2000.0, 1e-6);
    EXPECT_NEAR(overlapping->GetValidFileDuration().value, 2500.0, 1e-6);
    EXPECT_NEAR(overlapping->GetPlayDuration().value, 2500.0, 1e-6);
    EXPECT_TRUE(overlapping->GetFrozenFrames().empty());
    ASSERT_EQ(recorder.stretches.size(), 1u);
    // The record covers the whole hold, [2000, 3000), going to zero, not just the half that was
    // played.
    ExpectItems(recorder.stretches[0].first, {{2000.0, 3000.0, 0.0, false}});
}
