// The timing edits of a whole block as undoable commands: each edit is one command whose undo
// gives the block back byte for byte, and the keyframes of its effect follow every edit.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BlockSceneSupport.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSpeed.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/CopyBlockAttributeCmd.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"

using blockscene::Scene;
using blockscene::SceneOptions;
using blocktest::BlockFixture;
using blocktest::LogCapture;
using blocktest::Parse;

namespace {

using Keyed = LinearDynamicSetting<int>;
using Edit = std::function<std::shared_ptr<CopyBlockAttributeCmd>(BlockDuration&)>;

// Builds a setting whose keyframes have the values 1, 2, 3 and so on at the given times, and hands
// it to the scene's video effect. Time mode 0 reads the times as file time and 1 as source-block
// time. The setting gets a raw pointer to the effect, so the scene has to outlive it.
std::shared_ptr<Keyed> AddKeyed(Scene& scene, int timeMode, double length, const std::vector<double>& times) {
    auto setting = std::make_shared<Keyed>(timeMode, TimeKey(length), 0, nullptr, nullptr, nullptr,
                                           scene.videoEffect.get());
    scene.videoEffect->AddSetting(setting);
    for (std::size_t i = 0; i < times.size(); ++i) {
        // The first value is set while there is no keyframe yet, and AddKeyframe then pins it at
        // times[0]. From then on SetValue at a new time makes a keyframe by itself. Times of 1000,
        // 6000 and 8000 thus give three keyframes and none at 0.
        if (i == 0) {
            setting->SetValue(TimeKey(0.0), 1);
            setting->AddKeyframe(TimeKey(times[i]));
        } else {
            setting->SetValue(TimeKey(times[i]), static_cast<int>(i) + 1);
        }
    }
    return setting;
}

// A timed 8000 ms block playing all of its file time, a still of 500 ms frozen at 2000, and an effect
// with keyframes in file time and in source-block time.
struct Fixture {
    // The scene is declared first and so destroyed last, after the two settings that refer to its
    // effect.
    Fixture() : scene(SceneOptions{true, true, 8000.0}) {
        // The played length counts the still: 8000 ms of source and 500 ms of still make 8500, the
        // same as the file duration set next.
        BlockFixture fixture = blocktest::Timed(8000.0, 0.0, 8500.0);
        fixture.fileDuration = 8500.0;
        fixture.stills = {{2000.0, 500.0, 2000.0, 0.0}};
        rapidjson::Document document = Parse(fixture.Json());
        // An EXPECT rather than an ASSERT, since a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(scene.block->GetBlockDuration()->Unserialize(document));
        // One keyframe lies before the still at 2000 and two lie after it. The same times in both
        // domains let a test expect the same result from both settings.
        inFile = AddKeyed(scene, 0, 8500.0, {1000.0, 6000.0, 8000.0});
        inBlock = AddKeyed(scene, 1, 8500.0, {1000.0, 6000.0, 8000.0});
    }
    BlockDuration& Duration() { return *scene.block->GetBlockDuration(); }

    Scene scene;
    std::shared_ptr<Keyed> inFile;
    std::shared_ptr<Keyed> inBlock;
};

// The name serves as trace label and as the last part of the expected command name, so it has to
// match the name the edit gives its command.
struct Case {
    const char* name;
    Edit edit;
    // Runs before the block is recorded, for edits that need a point to act on.
    std::function<void(BlockDuration&)> prepare{};
};

// The command returned by AddPoint is dropped on purpose: the point belongs to the starting state
// and is not part of the edit under test.
void AddMiddlePoint(BlockDuration& d) {
    d.GetCurveSpeed()->AddPoint(TimeKey(4000.0), false);
}

}  // namespace

TEST(TimingCommand, EveryEditIsOneCommandThatUndoesByteForByte) {
    const std::vector<Case> cases = {
        {"Cut", [](BlockDuration& d) { return d.Cut(TimeKey(4000.0), BlockSide::Left); }},
        {"Cut", [](BlockDuration& d) { return d.Cut(TimeKey(3000.0), BlockSide::Right); }},
        {"Trim", [](BlockDuration& d) { return d.Trim(BlockSide::Left, TimeKey(500.0)); }},
        {"Trim", [](BlockDuration& d) { return d.Trim(BlockSide::Right, TimeKey(-700.0)); }},
        {"SetPlayDuration", [](BlockDuration& d) { return d.SetPlayDuration(TimeKey(4250.0)); }},
        {"SetPlayDuration", [](BlockDuration& d) { return d.SetPlayDuration(TimeKey(12000.0)); }},
        {"AddFrozenFrame",
         [](BlockDuration& d) { return d.AddFrozenFrame(TimeKey(5000.0), TimeKey(400.0), false); }},
        {"AddFrozenFrame",
         [](BlockDuration& d) { return d.AddFrozenFrame(TimeKey(5000.0), TimeKey(400.0), true); }},
        {"TrimFrozenFrame",
         [](BlockDuration& d) {
             // A positive amount on the left side shortens a still, so -100 makes this one longer:
             // 500 + 100 = 600 ms.
             return d.TrimFrozenFrame(TimeKey(2000.0), BlockSide::Left, TimeKey(-100.0), false);
         }},
        {"TrimFrozenFrame",
         [](BlockDuration& d) {
             return d.TrimFrozenFrame(TimeKey(2000.0), BlockSide::Right, TimeKey(200.0), true);
         }},
        {"ReleaseFrozenFrame", [](BlockDuration& d) { return d.ReleaseFrozenFrame(TimeKey(2000.0)); }},
        {"ClearFrozenFrames", [](BlockDuration& d) { return d.ClearFrozenFrames(); }},
        {"Speed Change", [](BlockDuration& d) { return d.GetCurveSpeed()->SetBaseSpeed(ValueKey(2.0)); }},
        {"Speed Change",
         [](BlockDuration& d) { return d.GetCurveSpeed()->AddPoint(TimeKey(4000.0), false); }},
        {"Speed Change", [](BlockDuration& d) { return d.GetCurveSpeed()->RemovePoint(TimeKey(4000.0)); },
         AddMiddlePoint},
        {"Speed Change",
         [](BlockDuration& d) {
             // A drag is three calls in a fixed order: start on the point at 4000, set the speeds
             // on its two sides, finish. Only the finish returns a command, so the whole drag
             // undoes in one step. The checks are EXPECTs because a fatal assertion cannot sit in
             // a lambda that returns a value.
             auto curve = d.GetCurveSpeed();
             BlockCurveSpeedPoint point;
             point.sourceFileTime = 4000.0;
             EXPECT_TRUE(curve->StartFixPoint(point, "drag"));
             ValueKey speedL(2.0), speedR(3.0);
             TimeKey change;
             EXPECT_TRUE(curve->SetFixPointSpeed(speedL, speedR, change));
             return curve->FinishFixPoint(true);
         },
         AddMiddlePoint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new block for each case, so the edits do not build on each other and the positions in
        // the table hold for each of them.
        Fixture f;
        if (c.prepare) c.prepare(f.Duration());
        LogCapture log;
        const std::string before = f.scene.Json();
        std::shared_ptr<CopyBlockAttributeCmd> command = c.edit(f.Duration());
        ASSERT_NE(command, nullptr);
        // Speed edits carry the bare name, as in "CopyBlockAttributeCmdSpeed Change", while
        // duration edits put the class in front, as in "CopyBlockAttributeCmdBlockDuration::Cut".
        const std::string prefix = std::string(c.name) == "Speed Change" ? "" : "BlockDuration::";
        EXPECT_EQ(command->GetName(), "CopyBlockAttributeCmd" + prefix + c.name);
        const std::string after = f.scene.Json();
        // Without this an edit that changed nothing would pass the undo and redo comparisons
        // below.
        EXPECT_NE(after, before);
        EXPECT_TRUE(command->Undo());
        EXPECT_EQ(f.scene.Json(), before);
        // Runs the command again after the undo. The result must equal the first one exactly, so a
        // redo may not depend on anything the undo changed.
        EXPECT_TRUE(command->Execute(false));
        EXPECT_EQ(f.scene.Json(), after);
        auto event = f.scene.LastEvent();
        ASSERT_NE(event, nullptr);
        // Timing edits of the duration flag the block duration; speed changes do not.
        EXPECT_EQ(event->affectBlockDuration, prefix.empty() ? false : true);
        EXPECT_TRUE(log.Messages(LOGLEVEL_ERROR).empty());
    }
}

TEST(TimingCommand, KeyframesMoveByAnInsertedStillInBothDomains) {
    Fixture f;
    // Block time 5000 lies after the still: file and source-block time 5000.
    ASSERT_NE(f.Duration().AddFrozenFrame(TimeKey(5000.0), TimeKey(400.0), false), nullptr);
    // The still holds the value found at its start: a hold pair at 5000 and 5400, then the later
    // keyframes 400 ms later.
    for (const auto& setting : {f.inFile, f.inBlock}) {
        std::vector<double> times;
        for (const TimeKey& t : setting->GetKeyframeTimes()) times.push_back(t.value);
        // Three keyframes were there before, and the hold pair adds two.
        ASSERT_EQ(times.size(), 5u);
        // The keyframe at 1000 lies before the new still and stays. Those at 6000 and 8000 move by
        // its 400 ms to 6400 and 8400.
        const std::vector<double> expected = {1000.0, 5000.0, 5400.0, 6400.0, 8400.0};
        for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], expected[i], 1e-3) << i;
        EXPECT_EQ(setting->GetValue(TimeKey(5200.0)), setting->GetValue(TimeKey(5000.0)));
    }
}

TEST(TimingCommand, RefusedEditsMakeNoCommandAndAStillTrimmedToNothingLeavesTheBlock) {
    Fixture f;
    const std::string before = f.scene.Json();
    // Each of these five is refused for its own reason: there is no file time before 0, the block
    // already plays 8500 ms, 5 ms is too short to play, 2200 lies inside the still from 2000 to
    // 2500, and a cut at 5 would again leave only 5 ms.
    EXPECT_EQ(f.Duration().Trim(BlockSide::Left, TimeKey(-10.0)), nullptr);
    EXPECT_EQ(f.Duration().SetPlayDuration(TimeKey(8500.0)), nullptr);
    EXPECT_EQ(f.Duration().SetPlayDuration(TimeKey(5.0)), nullptr);
    EXPECT_EQ(f.Duration().AddFrozenFrame(TimeKey(2200.0), TimeKey(100.0), false), nullptr);
    EXPECT_EQ(f.Duration().Cut(TimeKey(5.0), BlockSide::Left), nullptr);
    EXPECT_EQ(f.scene.Json(), before);
    // Drops the events gathered so far, so the check for no events below speaks only of the edit
    // that throws.
    f.scene.received.clear();

    LogCapture log;
    // Taking 500 ms off a still of 500 ms leaves nothing. This is an error that throws and is
    // logged, not a quiet refusal with a null command.
    EXPECT_THROW(f.Duration().TrimFrozenFrame(TimeKey(2000.0), BlockSide::Left, TimeKey(500.0), false),
                 std::runtime_error);
    EXPECT_EQ(f.scene.Json(), before);
    EXPECT_TRUE(f.scene.received.empty());
    const auto errors = log.Messages(LOGLEVEL_ERROR);
    // Fatal, because front() on an empty list would be undefined.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("wrong frozen frame duration"), std::string::npos);

    // A still asked for outside the played range fails its check; the block stays as it was.
    EXPECT_THROW(f.Duration().AddFrozenFrame(TimeKey(9000.0), TimeKey(100.0), false), std::runtime_error);
    EXPECT_EQ(f.scene.Json(), before);
    const auto checks = log.Messages(LOGLEVEL_ERROR);
    // The same capture has been running since before the first throw, so the newest record is the
    // one to look at here, not the first.
    EXPECT_EQ(checks.back(), "AddFrozenFrame Check Error.");
}
