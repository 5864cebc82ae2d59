// Replacing a block's timing and effect values from another block or from a stored one, and the
// timing a duration takes from another block.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BlockSceneSupport.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSpeed.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/CopyBlockAttributeCmd.h"
#include "src/foundation/utils/SerializationException.h"

using blockscene::Scene;
using blockscene::SceneOptions;
using blocktest::BlockFixture;
using blocktest::LogCapture;
using blocktest::Parse;

namespace {

// One entry per request to a factory, in the order of the requests. The duration is in
// milliseconds. Only the video factory is asked about audio, so for the other kinds withoutAudio
// is always false.
struct FactoryCall {
    std::string kind;
    double duration;
    bool withCurveSpeed;
    bool withoutAudio;
};

// A resource whose block factories build scene blocks (video and text attributes with test effects)
// and note how they were asked.
class RecordingResource : public effecttest::TestEffectResource {
public:
    RecordingResource() : TestEffectResource("recording") {}
    std::shared_ptr<BlockAttribute> CreateVideoBlock(const TimeKey& duration, bool withCurveSpeed,
                                                     bool withoutAudio) override {
        return Make("video", duration, withCurveSpeed, withoutAudio);
    }
    std::shared_ptr<BlockAttribute> CreateAudioBlock(const TimeKey& duration, bool withCurveSpeed) override {
        return Make("audio", duration, withCurveSpeed, false);
    }
    std::shared_ptr<BlockAttribute> CreateTextBlock(const TimeKey& duration, bool withCurveSpeed) override {
        return Make("text", duration, withCurveSpeed, false);
    }
    std::shared_ptr<BlockAttribute> CreateEffectBlock(const TimeKey& duration, bool withCurveSpeed) override {
        return Make("effect", duration, withCurveSpeed, false);
    }

    // Filled before makeNone is looked at, so a request that yields no block is recorded too. A
    // test that replaces more than once has to clear it to count only its latest call.
    std::vector<FactoryCall> calls;
    bool makeNone = false;

private:
    // The kind goes into the record only and does not shape the block: a "text" request also gets
    // a scene with a video attribute. Tests must therefore tell the factories apart by the
    // recorded calls, not by the block they return.
    std::shared_ptr<BlockAttribute> Make(const std::string& kind, const TimeKey& duration, bool curve,
                                         bool withoutAudio) {
        calls.push_back({kind, duration.value, curve, withoutAudio});
        if (makeNone) return nullptr;
        scenes.push_back(std::make_unique<Scene>(SceneOptions{curve, true, duration.value}));
        return scenes.back()->block;
    }
    // Keeps each built scene alive as long as the resource, so whatever a returned block uses from
    // its scene outlives the Replace call that asked for it.
    std::vector<std::unique_ptr<Scene>> scenes;
};

// ASSERT_TRUE only leaves this helper, and it needs a function returning void. After a failed read
// the calling test would run on with the timing the scene started with.
void ReadTiming(Scene& scene, const BlockFixture& fixture) {
    rapidjson::Document document = Parse(fixture.Json());
    ASSERT_TRUE(scene.block->GetBlockDuration()->Unserialize(document));
}

}  // namespace

TEST(BlockReplace, FromAnotherBlockTakesValuesAndTiming) {
    Scene source(SceneOptions{true, true, 5000.0});
    // The block starts 1000 ms into its file and plays 3000 ms, so the target's play duration has
    // to go from 5000 to 3000.
    ReadTiming(source, blocktest::Timed(5000.0, 1000.0, 3000.0));
    source.videoEffect->Level()->SetValue(TimeKey(0.0), 7);
    Scene target(SceneOptions{true, true, 5000.0});
    // The whole block as text, taken before the edit. Comparing it after Undo covers the timing
    // and the effect level in one check.
    const std::string before = target.Json();
    auto command = target.block->Replace(source.block);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetName(), "CopyBlockAttributeCmdBlockAttribute::Replace");
    EXPECT_EQ(blockscene::LevelOf(*target.block, "VideoAttribute"), 7);
    EXPECT_NEAR(target.block->GetBlockDuration()->GetPlayDuration().value, 3000.0, 1e-3);
    EXPECT_TRUE(command->Undo());
    EXPECT_EQ(target.Json(), before);

    // No attribute in common: the timing is taken, but there is no edit to undo.
    auto events = std::make_shared<EventManagerSender>();
    auto textOnly = BlockAttribute::CreateWithDuration(
        events, TimeKey(3000.0), true,
        {std::make_shared<TextAttribute>(nullptr, nullptr, MediaAttribute::EffectList{}, nullptr)});
    // The second option is false here, which leaves the text attribute out, so this block and the
    // text-only one share no kind of attribute.
    Scene videoOnly(SceneOptions{true, false, 5000.0});
    // A null command does not mean that nothing happened: the duration below has already gone from
    // 5000 to 3000. A caller cannot use the result alone to decide whether the block changed.
    EXPECT_EQ(videoOnly.block->Replace(textOnly), nullptr);
    EXPECT_NEAR(videoOnly.block->GetBlockDuration()->GetPlayDuration().value, 3000.0, 1e-3);
}

TEST(BlockReplace, FromAStoredBlockChoosesTheFactoryByTheStoredKinds) {
    Scene stored(SceneOptions{true, true, 4000.0});
    stored.videoEffect->Level()->SetValue(TimeKey(0.0), 6);
    rapidjson::Document document = Parse(stored.Json());
    auto resource = std::make_shared<RecordingResource>();
    Scene target(SceneOptions{true, true, 4000.0});
    auto command = target.block->Replace(resource, document);
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(resource->calls.size(), 1u);
    EXPECT_EQ(resource->calls[0].kind, "video");
    EXPECT_DOUBLE_EQ(resource->calls[0].duration, 4000.0);
    EXPECT_TRUE(resource->calls[0].withCurveSpeed);
    // A stored video block is asked for without its audio, while the curve speed flag and the 4000
    // ms duration agree with the stored block.
    EXPECT_TRUE(resource->calls[0].withoutAudio);
    EXPECT_EQ(blockscene::LevelOf(*target.block, "VideoAttribute"), 6);

    // Only a text attribute stored: the text factory.
    rapidjson::Document textOnly = Parse(stored.Json());
    // The stored kinds are the member names of this object. Taking the video entry away leaves the
    // text entry to decide the factory.
    textOnly["mediaAttrVec"].RemoveMember("VideoAttribute");
    resource->calls.clear();
    // The returned command is not looked at, because the recorded call alone shows which factory
    // was chosen.
    target.block->Replace(resource, textOnly);
    ASSERT_EQ(resource->calls.size(), 1u);
    EXPECT_EQ(resource->calls[0].kind, "text");

    // A factory that makes no block: no edit, a warning.
    resource->makeNone = true;
    // Capturing starts after the two successful replacements, so the warning found below can only
    // come from the factory that returns null.
    LogCapture log;
    const std::string before = target.Json();
    EXPECT_EQ(target.block->Replace(resource, document), nullptr);
    EXPECT_EQ(target.Json(), before);
    EXPECT_FALSE(log.Messages(LOGLEVEL_WARN).empty());
}

TEST(BlockReplace, AStoredBlockWithoutItsPartsIsRefused) {
    Scene stored(SceneOptions{true, true, 4000.0});
    auto resource = std::make_shared<RecordingResource>();
    Scene target(SceneOptions{true, true, 4000.0});
    // Set on the target alone, so that a partly applied replacement would show up in the
    // comparison with the recorded text.
    target.videoEffect->Level()->SetValue(TimeKey(0.0), 3);
    const std::string before = target.Json();

    // Without the list of kinds no factory can be chosen. This case is refused quietly with a null
    // result and no factory call, unlike the cases below, which throw.
    rapidjson::Document noKinds = Parse(stored.Json());
    noKinds.RemoveMember("mediaAttrVec");
    EXPECT_EQ(target.block->Replace(resource, noKinds), nullptr);
    EXPECT_TRUE(resource->calls.empty());

    // One way to damage a stored block: a label for the trace, the change made to the parsed
    // document, and a piece of the message the exception must carry.
    struct Bad {
        const char* what;
        std::function<void(rapidjson::Document&)> spoil;
        const char* message;
    };
    const std::vector<Bad> cases = {
        {"no blockDuration", [](rapidjson::Document& d) { d.RemoveMember("blockDuration"); },
         "BlockAttribute::Unserialize: None blockduration."},
        {"no defaultDuration",
         [](rapidjson::Document& d) { d["blockDuration"].RemoveMember("defaultDuration"); },
         "BlockDuration ValueCopy: main has none defaultDuration."},
        {"not an object", [](rapidjson::Document& d) { d.SetArray(); },
         "BlockDuration ValueCopy: main is not object."},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        // Parsed anew for each case, so one case's damage does not carry over to the next.
        rapidjson::Document document = Parse(stored.Json());
        c.spoil(document);
        try {
            target.block->Replace(resource, document);
            // Reached only when Replace returns normally. An exception of another type is not
            // caught here and fails the test through the framework.
            ADD_FAILURE() << "no exception";
        } catch (const SerializationException& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            // The message names the inner step that refused the data, while Function() names the
            // outer call, whichever step failed.
            EXPECT_EQ(error.Function(), "BlockAttribute::Replace");
        }
        EXPECT_EQ(target.Json(), before);
    }
}

TEST(BlockReplace, TimingFromAStaticBlockOrWithAStillBeforeThePlayedRange) {
    auto still = BlockDuration::Create(TimeKey(2500.0), false, nullptr);
    auto timed = blocktest::Read(8000.0, true, blocktest::Timed(8000.0, 0.0, 8000.0));
    // Counted before the call, because a block without curve speed hands over its play duration
    // only: 8000 becomes 2500 while the curve keeps as many points as it had.
    const std::size_t points = timed->GetCurveSpeed()->GetPoints().size();
    timed->ApplyCurveSpeedFrom(still);
    EXPECT_NEAR(timed->GetPlayDuration().value, 2500.0, 1e-3);
    EXPECT_EQ(timed->GetCurveSpeed()->GetPoints().size(), points);

    // The other block plays [3000, 7000) of file time; its still at 1000 lies before that, the one
    // at 5000 inside.
    BlockFixture fixture = blocktest::Timed(8000.0, 3000.0, 4000.0);
    fixture.stills = {{1000.0, 300.0, 1000.0, 0.0}, {5000.0, 200.0, 5000.0, 0.0}};
    // The file time counts the stills: 8000 + 300 + 200 = 8500. The valid start moves by the still
    // that lies before it: 3000 + 300 = 3300.
    fixture.fileDuration = 8500.0;
    fixture.validFileStart = 3300.0;
    auto other = blocktest::Read(8000.0, true, fixture);
    // Both stills are present in the giving block, so the one missing from the taker below was
    // dropped while the timing was being taken.
    ASSERT_EQ(other->GetFrozenFrames().size(), 2u);
    auto taker = blocktest::Read(8000.0, true, blocktest::Timed(8000.0, 0.0, 8000.0));
    taker->ApplyCurveSpeedFrom(other);
    const std::vector<SFrozenFrame> frames = taker->GetFrozenFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NEAR(frames[0].duration.value, 200.0, 1e-3);
    // The start is counted from the beginning of the played range: 5000 - 3000 = 2000. With stills
    // included it is the same, 5000 + 300 - 3300 = 2000.
    EXPECT_NEAR(frames[0].blockStart.value, 2000.0, 1e-3);
    EXPECT_NEAR(taker->GetPlayDuration().value, other->GetPlayDuration().value, 1e-3);
}
