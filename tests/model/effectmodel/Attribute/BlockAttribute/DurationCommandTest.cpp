// The block duration's undoable edits, its trim limits, reverse play and the curve reset.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

#include "BlockSceneSupport.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSpeed.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/CopyBlockAttributeCmd.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"

using blockscene::Scene;
using blockscene::SceneOptions;
using blocktest::BlockFixture;
using blocktest::CurveJson;
using blocktest::LogCapture;
using blocktest::Parse;

namespace {

// Checks the undoable edits of a block's duration, the limits for trimming its edges and stills,
// and the reset of its speed curve. Edits are made either through calls that return a finished
// command or between BeginContinuousSetting and EndContinuousSetting, and both ways cover the
// whole block, so undo and rollback also restore the settings of its effects. A null command means
// that nothing changed or that no edit was open. Scenes give a duration the owning block these
// edits need; the trim tests also use durations without one.
constexpr double kLowest = std::numeric_limits<double>::lowest();
// Marks a limit that is open. The lower counterpart has to be lowest(), since min() of a
// floating-point type is its smallest positive value.
constexpr double kHighest = std::numeric_limits<double>::max();

// Returns void because ASSERT_TRUE needs that. A failed read leaves only this helper, and the
// calling test goes on.
void ReadInto(Scene& scene, const BlockFixture& fixture) {
    rapidjson::Document document = Parse(fixture.Json());
    ASSERT_TRUE(scene.block->GetBlockDuration()->Unserialize(document));
}

// A source-block-time setting that counts the stretches it is told.
class CountingSetting : public EffectSetting<float> {
public:
    explicit CountingSetting(Effect* effect)
        : EffectSetting<float>(1, TimeKey(1000.0), 0.0f, nullptr, nullptr, nullptr, effect) {}
    // Counts before it may throw, so a failed call is counted too, and the base class has not yet
    // changed anything when the exception leaves.
    void Stretch(const StretchedInfoVec& info) override {
        ++stretches;
        if (failStretch) throw std::runtime_error("stretch failed");
        EffectSetting<float>::Stretch(info);
    }
    int stretches = 0;
    // Off at first, so a test can load its curve normally and let only the later stretches fail.
    bool failStretch = false;
};

}  // namespace

TEST(DurationCommand, SetReverseIsAnUndoableCommandOfTimedBlocks) {
    Scene still;
    EXPECT_EQ(still.block->GetBlockDuration()->SetReverse(true), nullptr);
    EXPECT_EQ(still.block->GetBlockDuration()->ResetReverse(), nullptr);

    Scene scene(SceneOptions{true});
    auto duration = scene.block->GetBlockDuration();
    // The block already plays forward, so there is nothing to reset and no command.
    EXPECT_EQ(duration->ResetReverse(), nullptr);
    auto command = duration->SetReverse(true);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetName(), "CopyBlockAttributeCmdBlockDuration::SetReverse");
    EXPECT_TRUE(duration->IsReversePlay());
    // Setting the value it already has is not a change and gives no second command.
    EXPECT_EQ(duration->SetReverse(true), nullptr);
    EXPECT_TRUE(command->Execute(true));
    auto event = scene.LastEvent();
    ASSERT_NE(event, nullptr);
    // Turning the play direction leaves the length alone, so the event reports the other effects
    // of the edit but not a changed duration.
    EXPECT_FALSE(event->affectBlockDuration);
    EXPECT_TRUE(event->affectTimelineBlock && event->affectDataOrgnization && event->affectGLCtrlGraph);
    EXPECT_TRUE(command->Undo());
    EXPECT_FALSE(duration->IsReversePlay());
    // Undo writes the old values into the existing object and does not swap it, so pointers held
    // to the duration stay current.
    EXPECT_EQ(scene.block->GetBlockDuration(), duration);
    EXPECT_TRUE(command->Execute(false));
    EXPECT_TRUE(duration->IsReversePlay());

    auto reset = duration->ResetReverse();
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->GetName(), "CopyBlockAttributeCmdBlockDuration::ResetReverse");
    EXPECT_FALSE(duration->IsReversePlay());
    reset->Undo();
    EXPECT_TRUE(duration->IsReversePlay());
}

TEST(DurationCommand, CreateCommandChecksItsWorkerAndRollsBackAFailedOne) {
    Scene scene(SceneOptions{true});
    auto duration = scene.block->GetBlockDuration();
    {
        LogCapture log;
        // A missing worker is a caller's error and throws, unlike a worker that returns false,
        // which only means that nothing changed and gives null.
        EXPECT_THROW(duration->CreateCommand(nullptr, "empty", true), std::runtime_error);
        EXPECT_EQ(log.Messages(LOGLEVEL_ERROR), (std::vector<std::string>{"CreateCommand: None fun."}));
    }
    EXPECT_EQ(duration->CreateCommand([] { return false; }, "nothing", true), nullptr);

    const std::string before = scene.Json();
    // Changes both the duration and a setting of an effect before it throws, so the rollback has
    // to cover the whole block and not just the duration.
    auto failing = [&]() -> bool {
        duration->DoSetReverse(true);
        scene.videoEffect->Level()->SetValue(TimeKey(0.0), 9);
        throw std::runtime_error("worker failed");
    };
    try {
        duration->CreateCommand(failing, "failing", true);
        // Reached only if the exception was swallowed. The try block is used in place of
        // EXPECT_THROW so that the message of the original exception can be checked.
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "worker failed");
    }
    EXPECT_EQ(scene.Json(), before);
    EXPECT_FALSE(duration->IsReversePlay());
    EXPECT_EQ(scene.videoEffect->Level()->GetValue(TimeKey(0.0)), 0);

    // The same worker as in SetReverse, but the last argument is true, and that is what makes the
    // event report a changed duration.
    auto flagged = duration->CreateCommand([&] { return duration->DoSetReverse(true); }, "flagged", true);
    ASSERT_NE(flagged, nullptr);
    flagged->Execute(true);
    ASSERT_NE(scene.LastEvent(), nullptr);
    EXPECT_TRUE(scene.LastEvent()->affectBlockDuration);
}

TEST(DurationCommand, AnOwnerlessDurationMakesNoCommand) {
    auto loose = BlockDuration::Create(TimeKey(3000.0), true, nullptr);
    LogCapture log;
    EXPECT_EQ(loose->SetReverse(true), nullptr);
    EXPECT_EQ(loose->ResetReverse(), nullptr);
    EXPECT_FALSE(loose->IsReversePlay());
    loose->BeginContinuousSetting("drag");
    EXPECT_EQ(loose->EndContinuousSetting(true), nullptr);
    // Four edit calls were made, and the log holds four warnings; reading the play direction adds
    // none.
    EXPECT_EQ(log.Messages(LOGLEVEL_WARN).size(), 4u);
}

TEST(DurationCommand, ContinuousEditBehavesLikeTheBlocks) {
    Scene scene(SceneOptions{true});
    auto duration = scene.block->GetBlockDuration();
    EXPECT_EQ(duration->EndContinuousSetting(true), nullptr);
    {
        LogCapture log;
        duration->BeginContinuousSetting("A");
        duration->DoSetReverse(true);
        // Begun while A is still open, which is only warned about. The discard below still takes
        // back the reverse set under A, so that change was not lost from the edit's starting
        // state.
        duration->BeginContinuousSetting("B");
        EXPECT_EQ(log.Messages(LOGLEVEL_WARN),
                  (std::vector<std::string>{"Last continous setting is not finished: A, new: B"}));
    }
    EXPECT_EQ(duration->EndContinuousSetting(false), nullptr);
    EXPECT_FALSE(duration->IsReversePlay());

    duration->BeginContinuousSetting("A");
    duration->DoSetReverse(true);
    // A setting of an effect changed during the duration's edit belongs to the same command, so
    // its undo puts the level back to 0 as well.
    scene.videoEffect->Level()->SetValue(TimeKey(0.0), 2);
    auto command = duration->EndContinuousSetting(true);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetName(), "CopyBlockAttributeCmdA");
    command->Undo();
    EXPECT_FALSE(duration->IsReversePlay());
    EXPECT_EQ(scene.videoEffect->Level()->GetValue(TimeKey(0.0)), 0);
}

TEST(DurationCommand, PendingCommandStaysWithItsDuration) {
    Scene scene(SceneOptions{true});
    auto duration = scene.block->GetBlockDuration();
    const std::string before = scene.Json();
    // From here on the duration holds an open edit, and the checks below make sure that it stays
    // out of everything written or copied from the block.
    duration->BeginContinuousSetting("drag");
    // Not part of the stored block.
    EXPECT_EQ(scene.Json(), before);
    // Not taken by a clone or a value copy.
    auto clone = duration->Clone(nullptr);
    // Null shows that the clone has no open edit. Ending one here must not touch the original's,
    // which is ended last.
    EXPECT_EQ(clone->EndContinuousSetting(true), nullptr);
    Scene other(SceneOptions{true});
    auto copied = other.block->GetBlockDuration();
    // The source of the copy has an open edit while the target has none, and the target must stay
    // that way.
    copied->ValueCopy(duration);
    EXPECT_EQ(copied->EndContinuousSetting(true), nullptr);
    auto blockClone = std::dynamic_pointer_cast<BlockAttribute>(scene.block->Clone(nullptr));
    ASSERT_NE(blockClone, nullptr);
    EXPECT_EQ(blockClone->GetBlockDuration()->EndContinuousSetting(true), nullptr);
    // The original keeps it.
    auto command = duration->EndContinuousSetting(true);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetName(), "CopyBlockAttributeCmddrag");
}

TEST(DurationCommand, AnUnfinishedEditGoesWithItsBlock) {
    // An edit left open (a drag the window never finished) must not keep a dropped block alive.
    struct Case {
        const char* name;
        // Opens an edit and leaves it open; the three cases do so on the duration, the block and
        // an effect.
        std::function<void(Scene&)> begin;
    };
    const Case cases[] = {
        {"duration", [](Scene& scene) { scene.block->GetBlockDuration()->BeginContinuousSetting("drag"); }},
        {"block", [](Scene& scene) { scene.block->BeginContinuousSetting("block drag"); }},
        {"effect", [](Scene& scene) { scene.videoEffect->BeginContinuousSetting("level drag"); }},
    };
    for (const Case& c : cases) {
        // Weak pointers watch the objects without keeping them alive; a shared pointer here would
        // itself hold the block and defeat the check.
        std::weak_ptr<BlockAttribute> block;
        std::weak_ptr<Effect> effect;
        {
            // The scene ends with this inner scope while the edit is still open. If the pending
            // edit held a strong pointer back to its own block, the two would keep each other
            // alive.
            Scene scene(SceneOptions{true});
            block = scene.block;
            effect = scene.videoEffect;
            c.begin(scene);
        }
        EXPECT_TRUE(block.expired()) << c.name;
        EXPECT_TRUE(effect.expired()) << c.name;
    }
}

TEST(DurationTrim, TrimRangesOfTimedAndStaticBlocks) {
    struct Case {
        const char* name;
        bool timed;
        bool reverse;
        BlockSide side;
        double low, high;
    };
    // Limits are offsets of the dragged edge. The timed block plays 1000 to 3000 of 5000 ms: its
    // start can go back 1000 or forward 1990, leaving 10 ms, and its end can gain 2000. Reversed
    // play puts the file's later part at the start, so the start can gain 2000 and the end 1000. A
    // static block has no footage to run out of and grows without limit.
    const Case cases[] = {
        {"timed forward start", true, false, BlockSide::Left, -1000.0, 1990.0},
        {"timed forward end", true, false, BlockSide::Right, -1990.0, 2000.0},
        {"timed reversed start", true, true, BlockSide::Left, -2000.0, 1990.0},
        {"timed reversed end", true, true, BlockSide::Right, -1990.0, 1000.0},
        {"static start", false, false, BlockSide::Left, kLowest, 2990.0},
        {"static end", false, false, BlockSide::Right, -2990.0, kHighest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<BlockDuration> duration;
        if (c.timed) {
            duration = blocktest::Read(5000.0, true, blocktest::Timed(5000.0, 1000.0, 2000.0, c.reverse));
            // Makes sure that the fixture gave the position and length on which the limits in the
            // table are based.
            ASSERT_DOUBLE_EQ(duration->GetValidSourceBlockStart().value, 1000.0);
            ASSERT_DOUBLE_EQ(duration->GetPlayDuration().value, 2000.0);
            ASSERT_EQ(duration->IsReversePlay(), c.reverse);
        } else {
            duration = BlockDuration::Create(TimeKey(3000.0), false, nullptr);
        }
        TimeKey low, high;
        duration->GetTrimRange(c.side, low, high);
        EXPECT_DOUBLE_EQ(low.value, c.low);
        EXPECT_DOUBLE_EQ(high.value, c.high);
    }
}

TEST(DurationTrim, FrozenFrameTrimRangesUseTheVideoFrameLength) {
    // The 9000 ms hold 8000 ms of footage and a 1000 ms still placed at 3000. The still ends at
    // 4000, which leaves 5000 ms after it.
    BlockFixture fixture = blocktest::Timed(8000.0, 0.0, 9000.0);
    fixture.stills = {{3000.0, 1000.0, 3000.0, 0.0}};
    auto stream = std::make_shared<effecttest::TestVideoStream>(0, false);
    stream->framerate = Rational{30, 1, ValueKey(0.0)};
    struct Case {
        const char* name;
        std::shared_ptr<Stream> stream;
        bool withText;
        double frame;
    };
    // The frame is the shortest length a still may be trimmed to: 1000 / 30 gives 33 in whole
    // milliseconds, and 10 is used when no stream tells the rate.
    const Case cases[] = {
        {"video without a stream", nullptr, false, 10.0},
        {"30 frames per second", stream, true, 33.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(SceneOptions{true, c.withText, 8000.0, c.stream});
        ReadInto(scene, fixture);
        auto duration = scene.block->GetBlockDuration();
        TimeKey low, high;
        duration->GetFrozenFrameTrimRange(TimeKey(3000.0), BlockSide::Left, low, high, false);
        EXPECT_DOUBLE_EQ(low.value, kLowest);
        // The left edge can move right until one frame is left, 990 or 967 ms here; the right edge
        // below has the same limit with the opposite sign.
        EXPECT_DOUBLE_EQ(high.value, 1000.0 - c.frame);
        duration->GetFrozenFrameTrimRange(TimeKey(3000.0), BlockSide::Right, low, high, false);
        EXPECT_DOUBLE_EQ(low.value, c.frame - 1000.0);
        EXPECT_DOUBLE_EQ(high.value, kHighest);
        // Only the last argument differs from the call above, and it turns the open upper limit
        // into a bounded one.
        duration->GetFrozenFrameTrimRange(TimeKey(3000.0), BlockSide::Right, low, high, true);
        EXPECT_DOUBLE_EQ(high.value, 5000.0);  // the footage after the still, up to the play end
    }
    // A block without video falls back to 10 ms too; a static block has no range.
    auto loose = blocktest::Read(8000.0, true, fixture);
    TimeKey low, high;
    loose->GetFrozenFrameTrimRange(TimeKey(3000.0), BlockSide::Left, low, high, false);
    EXPECT_DOUBLE_EQ(high.value, 990.0);
    auto still = BlockDuration::Create(TimeKey(3000.0), false, nullptr);
    still->GetFrozenFrameTrimRange(TimeKey(0.0), BlockSide::Left, low, high, true);
    // Both keys still hold the limits of the call before, so the zeros show that they are written
    // even when there is no range.
    EXPECT_DOUBLE_EQ(low.value, 0.0);
    EXPECT_DOUBLE_EQ(high.value, 0.0);
    // Reversed play mirrors the other edge.
    fixture.reverse = true;
    auto reversed = blocktest::Read(8000.0, true, fixture);
    reversed->GetFrozenFrameTrimRange(TimeKey(3000.0), BlockSide::Right, low, high, false);
    // The forward left range runs from the lowest value to 990; negated and with its ends swapped,
    // it becomes -990 to the highest value.
    EXPECT_DOUBLE_EQ(low.value, -990.0);
    EXPECT_DOUBLE_EQ(high.value, -kLowest);
}

TEST(CurveReset, ADefaultCurveGivesNoCommand) {
    Scene scene(SceneOptions{true});
    auto curve = scene.block->GetBlockDuration()->GetCurveSpeed();
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->Reset(), nullptr);
    // Asked twice to show that the first refused reset left nothing behind that the second could
    // take for a change.
    EXPECT_EQ(curve->Reset(), nullptr);
    EXPECT_TRUE(scene.received.empty());
}

TEST(CurveReset, AnEditedCurveGoesBackInOneSpeedChangeAndOneStretch) {
    Scene scene(SceneOptions{true});
    auto counting = std::make_shared<CountingSetting>(scene.videoEffect.get());
    scene.videoEffect->AddSetting(counting);
    BlockFixture fixture = blocktest::Timed(5000.0, 1000.0, 3000.0);
    fixture.curve = CurveJson(5000.0, {{0.0}, {2500.0, 2.0, 2.0}, {5000.0}});
    ReadInto(scene, fixture);
    auto duration = scene.block->GetBlockDuration();
    // The range and the length are taken before the reset, since afterwards they could no longer
    // show what the curve was.
    const FileRange played = duration->GetSourceFileRange();
    const double playedBefore = duration->GetSourceBlockDuration().value;
    // Loading the fixture may already have stretched the setting, so counting starts here.
    counting->stretches = 0;

    LogCapture log;
    auto command = duration->GetCurveSpeed()->Reset();
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetName(), "CopyBlockAttributeCmdSpeed Change");
    const auto& points = duration->GetCurveSpeed()->GetPoints();
    ASSERT_EQ(points.size(), 2u);
    // The two points of the reset curve lie on the edges of the played range and not on those of
    // the whole 5000 ms file.
    EXPECT_NEAR(points.begin()->second->sourceFileTime.value, played.start.value, 0.001);
    EXPECT_NEAR(std::prev(points.end())->second->sourceFileTime.value, (played.start + played.length).value,
                0.001);
    EXPECT_NE(duration->GetSourceBlockDuration().value, playedBefore);
    // One reset must be heard as one stretch; a second one would scale the setting again, and its
    // length would no longer match the duration checked next.
    EXPECT_EQ(counting->stretches, 1);
    EXPECT_DOUBLE_EQ(counting->GetDuration().value, duration->GetSourceBlockDuration().value);
    EXPECT_TRUE(log.Messages(LOGLEVEL_ERROR).empty());

    // Through the block's reset the settings hear it once as well.
    command->Undo();
    ASSERT_EQ(duration->GetCurveSpeed()->GetPoints().size(), 3u);
    // Cleared once more, because the undo may have stretched the setting on its way back.
    counting->stretches = 0;
    ASSERT_NE(scene.block->Reset(), nullptr);
    EXPECT_EQ(counting->stretches, 1);
    EXPECT_TRUE(log.Messages(LOGLEVEL_ERROR).empty());
}

TEST(CurveReset, ABlockResetThatFailsLeavesTheBlockAsItWas) {
    Scene scene(SceneOptions{true});
    auto failing = std::make_shared<CountingSetting>(scene.videoEffect.get());
    scene.videoEffect->AddSetting(failing);
    BlockFixture fixture = blocktest::Timed(5000.0, 0.0, 5000.0);
    fixture.curve = CurveJson(5000.0, {{0.0}, {2500.0, 2.0, 2.0}, {5000.0}});
    ReadInto(scene, fixture);
    // Set away from its default so that a reset that got partly through would show in the level as
    // well as in the curve.
    scene.videoEffect->Level()->SetValue(TimeKey(0.0), 5);
    // Switched on only now, since the fixture had to be read without a failure.
    failing->failStretch = true;
    const std::string before = scene.Json();
    // The exception reaches the caller, but only after the block is back in its former state: the
    // same JSON, level 5 and three curve points.
    EXPECT_THROW(scene.block->Reset(), std::runtime_error);
    EXPECT_EQ(scene.Json(), before);
    EXPECT_EQ(scene.videoEffect->Level()->GetValue(TimeKey(0.0)), 5);
    EXPECT_EQ(scene.block->GetBlockDuration()->GetCurveSpeed()->GetPoints().size(), 3u);
    EXPECT_EQ(scene.block->GetBlockDuration()->EndContinuousSetting(true), nullptr);  // nothing left open
}
