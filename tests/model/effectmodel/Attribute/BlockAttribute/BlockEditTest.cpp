// Whole-block edits: reset, copy, value copy and the continuous edit, undone and redone by swapping
// snapshots; effect commands inside a real block.

#include <gtest/gtest.h>

#include "BlockSceneSupport.h"
#include "src/model/effectmodel/EffectCopyCmd.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockCurveSpeed.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/CopyBlockAttributeCmd.h"

using blockscene::LevelOf;
using blockscene::Scene;
using blockscene::SceneOptions;
using blockscene::TestEffect;
using blocktest::CurveJson;
using blocktest::LogCapture;
using blocktest::Parse;

namespace {

// Gives the scene's timed block a curve with a fast middle point, played whole.
void ReadFastMiddle(Scene& scene) {
    // Only the existing duration object is read anew, so pointers a test already holds to it stay
    // in use. The three points have speeds 1, 2 and 1, which a reset must later bring back to two.
    // A failed ASSERT here leaves this helper but not the calling test.
    blocktest::BlockFixture fixture = blocktest::Timed(5000.0, 0.0, 5000.0);
    fixture.curve = CurveJson(5000.0, {{0.0}, {2500.0, 2.0, 2.0}, {5000.0}});
    rapidjson::Document document = Parse(fixture.Json());
    ASSERT_TRUE(scene.block->GetBlockDuration()->Unserialize(document));
    ASSERT_EQ(scene.block->GetBlockDuration()->GetCurveSpeed()->GetPoints().size(), 3u);
}

// The null check comes first because LastEvent gives null when nothing was received or when the
// last event is of another type.
void ExpectAllAffected(const std::shared_ptr<AttributeEvent>& event) {
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(event->affectTimelineBlock);
    EXPECT_TRUE(event->affectDataOrgnization);
    EXPECT_TRUE(event->affectGLCtrlGraph);
}

}  // namespace

// With no effects and no curve there is nothing to reset, so the caller gets null instead of a
// command that would do nothing.
TEST(BlockEdit, ResetOfAStaticBlockWithoutEffectsIsNull) {
    auto video = std::make_shared<VideoAttribute>(nullptr, nullptr, MediaAttribute::EffectList{}, nullptr);
    auto block = BlockAttribute::CreateWithDuration(nullptr, TimeKey(3000.0), false, {video});
    EXPECT_EQ(block->Reset(), nullptr);
}

TEST(BlockEdit, ResetOfATimedBlockResetsEffectsAndCurveInOneCommand) {
    // The first option makes the block timed, which gives it a curve to reset.
    Scene scene(SceneOptions{true});
    ReadFastMiddle(scene);
    // Both changes, the curve and the level, must be in place before the text is taken, as the
    // undo below is compared with it.
    scene.videoEffect->Level()->SetValue(TimeKey(0.0), 5);
    const std::string before = scene.Json();

    // Reset changes the block at once: the level and the curve are checked before the command has
    // been executed.
    auto command = scene.block->Reset();
    ASSERT_NE(command, nullptr);
    // The name is the command's own prefix followed directly by the name of the operation.
    EXPECT_EQ(command->GetName(), "CopyBlockAttributeCmdBlockAttribute::Reset");
    EXPECT_EQ(LevelOf(*scene.block, "VideoAttribute"), 0);
    auto duration = scene.block->GetBlockDuration();
    EXPECT_EQ(duration->GetCurveSpeed()->GetPoints().size(), 2u);
    EXPECT_FALSE(duration->IsCurveSpeedModified());
    EXPECT_EQ(duration->EndContinuousSetting(true), nullptr);  // the curve's own edit is closed
    EXPECT_TRUE(scene.received.empty());                       // the edit posts nothing itself
    const std::string after = scene.Json();

    // This first Execute finds the edit already applied, and its visible effect is one event that
    // announces it.
    EXPECT_TRUE(command->Execute(true));
    ASSERT_EQ(scene.received.size(), 1u);
    ExpectAllAffected(scene.LastEvent());
    EXPECT_TRUE(command->Undo());
    // Undo restores the state inside the same duration object: the pointer taken before it sees
    // three points again, and the block still returns that pointer. Code holding the duration
    // therefore survives an undo.
    EXPECT_EQ(scene.Json(), before);
    EXPECT_EQ(duration->GetCurveSpeed()->GetPoints().size(), 3u);
    EXPECT_EQ(scene.block->GetBlockDuration(), duration);
    EXPECT_TRUE(command->Execute(false));
    EXPECT_EQ(scene.Json(), after);
    // One event each for the first Execute, the Undo and the redo makes three.
    EXPECT_EQ(scene.received.size(), 3u);
}

TEST(BlockEdit, CopyUndoRedoKeepsTheAttributeObjects) {
    Scene source;
    source.videoEffect->Level()->SetValue(TimeKey(0.0), 8);
    source.textEffect->Level()->SetValue(TimeKey(0.0), 2);
    Scene target;
    target.videoEffect->Level()->SetValue(TimeKey(0.0), 1);

    // A null source is refused with null before anything is changed.
    EXPECT_EQ(target.block->Copy(nullptr), nullptr);
    auto command = target.block->Copy(source.block);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetDescription(), "CopyBlockAttributeCmdBlockAttribute::Copy");
    EXPECT_TRUE(command->Execute(true));
    // A round begins and ends in the copied state, levels 8 and 2, so the second one proves that
    // swapping snapshots can be repeated without losing either side.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(LevelOf(*target.block, "VideoAttribute"), 8);
        EXPECT_EQ(LevelOf(*target.block, "TextAttribute"), 2);
        EXPECT_TRUE(command->Undo());
        EXPECT_EQ(LevelOf(*target.block, "VideoAttribute"), 1);
        EXPECT_EQ(LevelOf(*target.block, "TextAttribute"), 0);
        // The lists hold shared pointers, so this compares identity: undo must put values back
        // into the same attributes, not replace them with equal ones.
        EXPECT_EQ(target.block->GetMediaAttributes(),
                  (BlockAttribute::AttributeList{target.video, target.text}));
        EXPECT_EQ(target.video->GetFixedEffects().front(), target.videoEffect);
        EXPECT_TRUE(command->Execute(false));
        EXPECT_EQ(target.block->GetMediaAttributes(),
                  (BlockAttribute::AttributeList{target.video, target.text}));
        // The first Execute sent one event and a round adds two, so the total is 3 after round 0
        // and 5 after round 1.
        EXPECT_EQ(target.received.size(), 3u + 2u * round);
        ExpectAllAffected(target.LastEvent());
    }
    // The effect handle from before the copy reads the copied level, so the values were written
    // into the existing effect.
    EXPECT_EQ(target.videoEffect->Level()->GetValue(TimeKey(0.0)), 8);
}

TEST(BlockEdit, ValueCopyNeedsACommonAttributeId) {
    // The target is left without a text attribute. The other block holds nothing but text, so the
    // two share no id and there is no value to copy.
    Scene target(SceneOptions{false, false});
    auto textOnly = std::make_shared<TextAttribute>(nullptr, nullptr,
                                                    MediaAttribute::EffectList{target.fx->Make()}, nullptr);
    auto other = BlockAttribute::CreateWithDuration(nullptr, TimeKey(5000.0), false, {textOnly});
    EXPECT_EQ(target.block->ValueCopy(other), nullptr);

    Scene source;
    source.videoEffect->Level()->SetValue(TimeKey(0.0), 6);
    // The source has video and text, the target just video. The video level is taken over and the
    // text is passed by, where a match on one id is enough for a command.
    auto command = target.block->ValueCopy(source.block);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetName(), "CopyBlockAttributeCmdBlockAttribute::ValueCopy");
    EXPECT_EQ(target.videoEffect->Level()->GetValue(TimeKey(0.0)), 6);
    EXPECT_EQ(target.block->GetMediaAttributes().size(), 1u);  // nothing added
    // Undo works without an earlier Execute, because ValueCopy has already made the change.
    command->Undo();
    EXPECT_EQ(target.videoEffect->Level()->GetValue(TimeKey(0.0)), 0);
}

TEST(BlockEdit, ContinuousEditKeepsTheFirstSnapshot) {
    Scene scene;
    // Ending an edit that was never begun gives null, even when asked to keep the result.
    EXPECT_EQ(scene.block->EndContinuousSetting(true), nullptr);
    {
        LogCapture log;
        scene.block->BeginContinuousSetting("A");
        scene.videoEffect->Level()->SetValue(TimeKey(0.0), 3);
        // A second begin while "A" is open warns and takes the new name, but keeps the snapshot
        // taken at level 0. Had it taken a new one, the roll-back below would stop at 3.
        scene.block->BeginContinuousSetting("B");
        scene.videoEffect->Level()->SetValue(TimeKey(0.0), 4);
        EXPECT_EQ(log.Messages(LOGLEVEL_WARN),
                  (std::vector<std::string>{"Last continous setting is not finished: A, new: B"}));
    }
    // False drops the edit: the first snapshot is put back and no command is returned.
    EXPECT_EQ(scene.block->EndContinuousSetting(false), nullptr);
    EXPECT_EQ(scene.videoEffect->Level()->GetValue(TimeKey(0.0)), 0);
    EXPECT_EQ(scene.received.size(), 1u);  // the roll-back is announced

    scene.block->BeginContinuousSetting("A");
    scene.videoEffect->Level()->SetValue(TimeKey(0.0), 3);
    scene.block->BeginContinuousSetting("B");
    scene.videoEffect->Level()->SetValue(TimeKey(0.0), 4);
    // The same nested sequence, now kept. The command carries the later name "B" but spans both
    // changes: undo goes from 4 to 0, not to 3, and redo returns to 4.
    auto command = scene.block->EndContinuousSetting(true);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetName(), "CopyBlockAttributeCmdB");
    EXPECT_EQ(command->GetDescription(), "CopyBlockAttributeCmdB");
    // The edit was closed by the call above, so a second end has nothing to hand out.
    EXPECT_EQ(scene.block->EndContinuousSetting(true), nullptr);
    command->Undo();
    EXPECT_EQ(scene.videoEffect->Level()->GetValue(TimeKey(0.0)), 0);
    command->Execute(false);
    EXPECT_EQ(scene.videoEffect->Level()->GetValue(TimeKey(0.0)), 4);
}

TEST(BlockEdit, EffectCommandsWorkInsideARealBlock) {
    Scene scene;
    // This edit is opened on the effect, not on the block, so its command has to find the effect
    // again through the block that holds it.
    scene.videoEffect->BeginContinuousSetting("level");
    scene.videoEffect->Level()->SetValue(TimeKey(0.0), 5);
    auto command = scene.videoEffect->EndContinuousSetting(true);
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->Execute(true));
    ASSERT_EQ(scene.received.size(), 1u);
    // The event names the attribute that owns the effect, so a listener can tell which part of the
    // block changed.
    EXPECT_EQ(scene.LastEvent()->attributeId, "VideoAttribute");
    EXPECT_TRUE(command->Undo());
    EXPECT_EQ(scene.videoEffect->Level()->GetValue(TimeKey(0.0)), 0);
    EXPECT_TRUE(command->Execute(false));
    EXPECT_EQ(scene.videoEffect->Level()->GetValue(TimeKey(0.0)), 5);
    EXPECT_EQ(scene.received.size(), 3u);

    std::shared_ptr<Effect> child;
    auto add = scene.videoEffect->AddChildEffect(scene.childA, child, -1);
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->Undo());
    EXPECT_TRUE(scene.videoEffect->GetChildEffects().empty());
    EXPECT_TRUE(add->Execute(false));
    ASSERT_EQ(scene.videoEffect->GetChildEffects().size(), 1u);
    // Three events came from the level command, and the undo and redo of the child bring five.
    // Adding the child is not announced by itself.
    EXPECT_EQ(scene.received.size(), 5u);

    // Once the text attribute is split off, its effect's command finds nothing to restore.
    scene.textEffect->BeginContinuousSetting("text level");
    scene.textEffect->Level()->SetValue(TimeKey(0.0), 2);
    auto textCommand = scene.textEffect->EndContinuousSetting(true);
    ASSERT_NE(textCommand, nullptr);
    // The command is made while the text attribute still belongs to the block, and the split comes
    // after. Undo then returns false, leaves the level at 2 and sends nothing, so the count stays
    // at five.
    ASSERT_NE(scene.block->Detach("TextAttribute", nullptr), nullptr);
    EXPECT_FALSE(textCommand->Undo());
    EXPECT_EQ(scene.textEffect->Level()->GetValue(TimeKey(0.0)), 2);
    EXPECT_EQ(scene.received.size(), 5u);
}
