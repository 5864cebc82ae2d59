/*
 * Checks what happens to an effect after it is edited: undo and redo, continuous edits, copying,
 * reset, time edits and the events it posts. A test builds a Scene, changes the effect through its
 * settings or child calls, then reads the result from setting values, returned commands and the
 * events the block has recorded. Scenes are independent of each other, but the captured log lines
 * and the installed log function are shared by the whole process, so a test that uses them has to
 * clear the one and put back the other.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/model/effectmodel/AttributePresetLoader.h"
#include "src/model/effectmodel/EffectCopyCmd.h"
#include "src/model/effectmodel/EffectPresetLoader.h"
#include "src/model/effectmodel/VideoAttribute.h"
#include "EffectTestSupport.h"
#include "src/foundation/log/CLog.h"
#include "src/model/effectmodel/Attribute/AttributeEvent.h"

using namespace effecttest;

namespace {

// One effect with allowed children in a video attribute of a block that records its events.
struct Scene {
    // These options give the effect both its enable setting and its setting group; tests below
    // switch the effect off and select group items.
    std::shared_ptr<TestEffectResource> resource =
        std::make_shared<TestEffectResource>("fx", EffectOptions{true, true, false});
    std::shared_ptr<TestEffectResource> childResource = std::make_shared<TestEffectResource>("kid");
    // Never added to the children of fx, so it stands for a resource that fx must refuse as a
    // child or as a copy source.
    std::shared_ptr<TestEffectResource> foreign = std::make_shared<TestEffectResource>("foreign");
    std::shared_ptr<TestBlock> block;
    std::shared_ptr<TestEffect> effect;
    std::shared_ptr<VideoAttribute> attribute;

    // The child list has to be filled before Make, because Make copies it into the new effect.
    // Inside the attribute and block the effect gets the id fx_1, while a detached one keeps plain
    // fx.
    Scene() {
        resource->children = {childResource};
        effect = resource->Make();
        attribute =
            std::make_shared<VideoAttribute>(nullptr, nullptr, MediaAttribute::EffectList{effect}, nullptr);
        block = std::make_shared<TestBlock>(BlockAttribute::AttributeList{attribute});
    }
    int Level() { return effect->Level()->GetValue(TimeKey(0.0)); }
};

// Filled by Capture and shared by the tests in this process, so it must be cleared before a test
// counts lines.
std::vector<std::string> captured;
// The log hook is a plain function without a context argument, so the messages go into a vector at
// file level.
void Capture(const CLogRecord& record) {
    captured.push_back(record.message);
}

}  // namespace

TEST(EffectCopyCmdTest, UndoAndRedoSwapStatesKeepingTheLiveEffect) {
    Scene scene;
    std::shared_ptr<Effect> child;
    // The child is already in place when the command comes back, and the out parameter receives
    // it. An index of -1 appends.
    auto command = scene.effect->AddChildEffect(scene.childResource, child, -1);
    ASSERT_NE(command, nullptr);
    ASSERT_NE(child, nullptr);
    // The id is the resource uuid followed by numbers: the first child under fx_1 is kid_1_1, the
    // second kid_1_2.
    EXPECT_EQ(child->GetId(), "kid_1_1");
    EXPECT_EQ(command->GetName(), "EffectCopyCmd");
    // The description is the command name with the action text directly behind it, without a
    // separator.
    EXPECT_EQ(command->GetDescription(), "EffectCopyCmdEffect::AddChildEffect");
    EXPECT_EQ(command->GetMediaAttributeId(), "VideoAttribute");
    EXPECT_EQ(command->GetEffectId(), "fx_1");

    EXPECT_TRUE(command->Execute(true));  // only announces
    // Exactly one event shows that making the command posted nothing by itself; the announcement
    // waits for Execute.
    ASSERT_EQ(scene.block->received.size(), 1u);
    auto event = std::dynamic_pointer_cast<AttributeEvent>(scene.block->received[0]);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->attributeId, "VideoAttribute");
    EXPECT_EQ(event->effectId, "fx_1");
    EXPECT_EQ(scene.effect->GetChildEffects().size(), 1u);

    EXPECT_TRUE(command->Undo());
    EXPECT_TRUE(scene.effect->GetChildEffects().empty());
    // Undo copies the saved state into the existing effect instead of replacing it, so pointers
    // held elsewhere, such as scene.effect, stay valid.
    EXPECT_EQ(scene.attribute->FindEffectById("fx_1"), scene.effect);  // same live object
    EXPECT_TRUE(command->Execute(false));
    ASSERT_EQ(scene.effect->GetChildEffects().size(), 1u);
    EXPECT_EQ(scene.effect->GetChildEffects()[0]->GetId(), "kid_1_1");
    // One event each for Execute(true), Undo and Execute(false) makes three.
    EXPECT_EQ(scene.block->received.size(), 3u);

    rapidjson::Document document;
    EXPECT_TRUE(command->Serialize(document).IsNull());
}

TEST(EffectCopyCmdTest, ChildCommandsFailWithoutChange) {
    Scene scene;
    std::shared_ptr<Effect> child;
    // The resource is not among the allowed children, so there is no command and the out parameter
    // stays null.
    EXPECT_EQ(scene.effect->AddChildEffect(scene.foreign, child, -1), nullptr);
    EXPECT_EQ(child, nullptr);
    EXPECT_TRUE(scene.effect->GetChildEffects().empty());

    auto a = scene.effect->CreateChildEffect(scene.childResource, -1);
    auto b = scene.effect->CreateChildEffect(scene.childResource, -1);
    // This effect was made from another resource and never added, so there is nothing to remove.
    EXPECT_EQ(scene.effect->RemoveChildEffect(scene.foreign->Make()), nullptr);
    // A new order has to name the children completely; one of two is refused.
    EXPECT_EQ(scene.effect->ReorderChildEffects({a}), nullptr);

    // The reorder takes effect at once, so the list is b, a before the removal below.
    auto reorder = scene.effect->ReorderChildEffects({b, a});
    ASSERT_NE(reorder, nullptr);
    EXPECT_EQ(reorder->GetDescription(), "EffectCopyCmdEffect::ReorderChildEffects");
    auto remove = scene.effect->RemoveChildEffect(a);
    ASSERT_NE(remove, nullptr);
    // The argument makes no difference to the text.
    EXPECT_EQ(remove->GetDescription("ignored"), "EffectCopyCmdEffect::RemoveChildEffect");
    EXPECT_EQ(scene.effect->GetChildEffects().size(), 1u);
    remove->Undo();
    // Undoing the removal returns to the state just before it, which is the reordered list:
    // kid_1_2 first, then kid_1_1. The reorder itself is not undone.
    ASSERT_EQ(scene.effect->GetChildEffects().size(), 2u);
    EXPECT_EQ(scene.effect->GetChildEffects()[0]->GetId(), "kid_1_2");
    EXPECT_EQ(scene.effect->GetChildEffects()[1]->GetId(), "kid_1_1");
}

TEST(EffectCopyCmdTest, CommandsReportFalseWhenTheirTargetIsGone) {
    Scene scene;
    scene.effect->BeginContinuousSetting("drag");
    scene.effect->Level()->SetValue(TimeKey(0.0), 5);
    auto command = scene.effect->EndContinuousSetting(true);
    ASSERT_NE(command, nullptr);
    // Counted after the edit is finished, so the comparison below covers just the disabling and
    // the failed Undo.
    const size_t events = scene.block->received.size();
    scene.effect->SetEnabled(false);  // no longer found by id
    // The command looks its target up by id when it runs. With the effect not found, Undo returns
    // false, leaves the level at 5 and posts no event.
    EXPECT_FALSE(command->Undo());
    EXPECT_EQ(scene.Level(), 5);
    EXPECT_EQ(scene.block->received.size(), events);

    // A detached effect's command has no block to search: nothing restored, false.
    auto loose = scene.resource->Make();
    // Continuous editing itself works without a block; only the later search for the target fails.
    loose->BeginContinuousSetting("loose");
    loose->Level()->SetValue(TimeKey(0.0), 2);
    auto detached = loose->EndContinuousSetting(true);
    ASSERT_NE(detached, nullptr);
    EXPECT_FALSE(detached->Undo());
    EXPECT_FALSE(detached->Execute(false));
    EXPECT_TRUE(detached->Execute(true));  // announcing needs no target and sends nothing here
}

TEST(EffectContinuousEditTest, BeginEndKeepsOneStep) {
    Scene scene;
    // Ending without a matching begin gives no command.
    EXPECT_EQ(scene.effect->EndContinuousSetting(true), nullptr);

    scene.effect->BeginContinuousSetting("Level drag");
    scene.effect->Level()->SetValue(TimeKey(0.0), 1);
    scene.effect->Level()->SetValue(TimeKey(0.0), 2);
    // The command spans the whole edit, from the state at Begin to the state at End: undo goes
    // from 2 straight to 0, and the value 1 in between is never a step of its own.
    auto command = scene.effect->EndContinuousSetting(true);
    ASSERT_NE(command, nullptr);
    // The first End closed the edit, so a second one finds nothing to finish.
    EXPECT_EQ(scene.effect->EndContinuousSetting(true), nullptr);
    command->Undo();
    EXPECT_EQ(scene.Level(), 0);
    command->Execute(false);
    EXPECT_EQ(scene.Level(), 2);

    scene.effect->BeginContinuousSetting("rolled back");
    scene.effect->Level()->SetValue(TimeKey(0.0), 8);
    // Passing false drops the edit: the level returns from 8 to 2, its value at Begin, and there
    // is no command to undo.
    EXPECT_EQ(scene.effect->EndContinuousSetting(false), nullptr);
    EXPECT_EQ(scene.Level(), 2);
}

TEST(EffectContinuousEditTest, SecondBeginWarnsAndKeepsTheFirstSavedState) {
    Scene scene;
    captured.clear();
    CLogSetLogFunc(&Capture);
    scene.effect->BeginContinuousSetting("A");
    scene.effect->Level()->SetValue(TimeKey(0.0), 3);
    // The second Begin replaces the name but not the saved state. Undo therefore leads to 0, the
    // level before A, and not to 3, the level when B began.
    scene.effect->BeginContinuousSetting("B");
    scene.effect->Level()->SetValue(TimeKey(0.0), 4);
    // The hook is taken out before the first ASSERT, because a failing ASSERT leaves the test at
    // once and Capture would stay installed for later tests.
    CLogSetLogFunc(nullptr);
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0], "Last continous setting is not finished: A, new: B");
    auto command = scene.effect->EndContinuousSetting(true);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetCommandName(), "B");
    command->Undo();
    EXPECT_EQ(scene.Level(), 0);
}

TEST(EffectCopyTest, CopyFromChecksResourceAndRebuildsDifferentSettings) {
    Scene scene;
    auto foreign = scene.foreign->Make();
    foreign->Level()->SetValue(TimeKey(0.0), 9);
    // The resources differ, so the copy is refused before any value changes: the level stays 0 and
    // not 9.
    EXPECT_FALSE(scene.effect->CopyFrom(foreign));
    EXPECT_EQ(scene.Level(), 0);

    // Same resource, another settings layout: the settings become clones of the other's.
    auto sameKind = std::make_shared<TestEffectResource>("fx", EffectOptions{false, false, false});
    // Without enable setting and group this effect has three settings, while the scene's effect
    // has four, which forces the rebuild.
    auto other = sameKind->Make();
    other->Level()->SetValue(TimeKey(0.0), 7);
    other->SetName("renamed");
    ASSERT_TRUE(scene.effect->CopyFrom(other));
    EXPECT_EQ(scene.effect->GetSettings().size(), 3u);
    // The settings are separate objects owned by the target, so later edits of one effect do not
    // reach the other.
    EXPECT_NE(scene.effect->GetSettings()[0], other->GetSettings()[0]);
    EXPECT_EQ(scene.effect->GetSettings()[0]->GetOwner(), scene.effect.get());
    EXPECT_EQ(scene.Level(), 7);
    EXPECT_EQ(scene.effect->GetName(), "renamed");
    EXPECT_EQ(scene.effect->GetId(), "fx_1");  // a numbered effect keeps its id

    // A fresh clone takes over the number, id, mask and children.
    auto mask = scene.childResource->Make();
    scene.effect->SetMaskEffect(mask);
    scene.effect->CreateChildEffect(scene.childResource, -1);
    // Clone constructs a new effect with the same options and then calls CopyFrom. The new effect
    // has no number yet, so it takes over fx_1, unlike the numbered target above.
    auto clone = scene.effect->Clone(nullptr);
    EXPECT_EQ(clone->GetId(), "fx_1");
    ASSERT_NE(clone->GetMaskEffect(), nullptr);
    EXPECT_NE(clone->GetMaskEffect(), mask);
    EXPECT_EQ(clone->GetMaskEffect()->GetParent(), clone);
    ASSERT_EQ(clone->GetChildEffects().size(), 1u);
    EXPECT_EQ(clone->GetChildEffects()[0]->GetId(), "kid_1_1");  // children and mask number apart
    EXPECT_EQ(clone->GetChildEffects()[0]->GetParent(), clone);
}

TEST(EffectCopyTest, CopyValuesFromMakesMaskAndChildrenThroughTheirResources) {
    // The two scenes have equal uuids but separate resource objects, so source.childResource
    // counts only what is made through the source's resource.
    Scene target;
    Scene source;
    source.effect->SetMaskEffect(source.childResource->Make());
    source.effect->CreateChildEffect(source.childResource, -1);
    const int made = source.childResource->created;
    target.effect->CopyValuesFrom(source.effect, source.block->GetBlockDuration());
    // One creation for the mask and one for the child. Clone would not raise this count, since it
    // constructs the effect without going through the resource.
    EXPECT_EQ(source.childResource->created, made + 2);
    ASSERT_NE(target.effect->GetMaskEffect(), nullptr);
    EXPECT_NE(target.effect->GetMaskEffect(), source.effect->GetMaskEffect());
    EXPECT_EQ(target.effect->GetChildEffects().size(), 1u);

    source.effect->Level()->SetValue(TimeKey(0.0), 12);
    // Items are numbered from the empty one: 0 empty, 1 level, 2 amount, 3 label.
    source.effect->GetSettingGroup()->SetEnabledIndexes({3});
    EXPECT_TRUE(target.effect->CopyValuesFrom(source.effect, source.block->GetBlockDuration()));
    EXPECT_EQ(target.Level(), 12);
    EXPECT_EQ(target.effect->GetSettingGroup()->GetSelectedItem()->GetName(), "label");
    EXPECT_FALSE(target.effect->CopyValuesFrom(target.foreign->Make(), nullptr));
}

TEST(EffectCopyTest, ResetKeepsTheFirstChild) {
    Scene scene;
    for (int i = 0; i < 3; ++i) scene.effect->CreateChildEffect(scene.childResource, -1);
    auto first = scene.effect->GetChildEffects()[0];
    std::static_pointer_cast<TestEffect>(first)->Level()->SetValue(TimeKey(0.0), 4);
    auto event = std::make_shared<AttributeEvent>();
    // Of the three children only the first remains. It is the same object, but its own level goes
    // from 4 back to 0.
    EXPECT_TRUE(scene.effect->Reset(event));
    ASSERT_EQ(scene.effect->GetChildEffects().size(), 1u);
    EXPECT_EQ(scene.effect->GetChildEffects()[0], first);
    EXPECT_EQ(std::static_pointer_cast<TestEffect>(first)->Level()->GetValue(TimeKey(0.0)), 0);
    EXPECT_FALSE(scene.effect->Reset(nullptr));

    // The flag belongs to the setting; Reset carries it over into the event, and the flag that was
    // not set stays false.
    scene.effect->Level()->SetAffectTimelineBlock(true);
    scene.effect->Level()->SetValue(TimeKey(0.0), 1);
    auto flagged = std::make_shared<AttributeEvent>();
    EXPECT_TRUE(scene.effect->Reset(flagged));
    EXPECT_TRUE(flagged->affectTimelineBlock);
    EXPECT_FALSE(flagged->affectDataOrgnization);
}

TEST(EffectTimeEditTest, EachSettingTakesTheRecordOfItsTimeMode) {
    Scene scene;
    // The child shows that time edits also reach the settings of child effects.
    auto kid = std::static_pointer_cast<TestEffect>(scene.effect->CreateChildEffect(scene.childResource, -1));
    CutInfo file;
    file.start = TimeKey(100.0);
    file.end = TimeKey(400.0);
    CutInfo blockCut;
    blockCut.start = TimeKey(0.0);
    blockCut.end = TimeKey(250.0);
    // Both records go to every setting, and its time mode picks one. Level has mode 0 and takes
    // the file cut, 400 - 100 = 300; Amount has mode 1 and takes the block cut, 250 - 0 = 250.
    scene.attribute->CutEffects(file, blockCut);
    struct Case {
        std::shared_ptr<EffectSettingBase> setting;
        double duration;
    };
    const Case cuts[] = {
        {scene.effect->Level(), 300.0},   // file time
        {scene.effect->Amount(), 250.0},  // source-block time
        {scene.effect->Label(), 1000.0},  // time mode 2: untouched
        {kid->Level(), 300.0},
    };
    for (const auto& c : cuts) EXPECT_DOUBLE_EQ(c.setting->GetDuration().value, c.duration);

    scene.effect->Level()->SetValue(TimeKey(0.0), 5);
    // The first duration is for file time and the second for block time. The level also falls back
    // from 5 to its default 0.
    scene.attribute->ResetEffectsForDuration(TimeKey(800.0), TimeKey(600.0));
    EXPECT_EQ(scene.Level(), 0);
    EXPECT_DOUBLE_EQ(scene.effect->Level()->GetValidEnd().value, 800.0);
    EXPECT_DOUBLE_EQ(scene.effect->Amount()->GetValidEnd().value, 600.0);
    EXPECT_DOUBLE_EQ(scene.effect->Label()->GetDuration().value, 1000.0);

    StretchedInfoVec fileStretch;
    // One entry keeps the file record from being empty, in contrast to the block record passed
    // with it.
    fileStretch.infos.resize(1);
    fileStretch.validEnd = TimeKey(50.0);
    fileStretch.duration = TimeKey(50.0);
    scene.attribute->StretchEffects(fileStretch, StretchedInfoVec{});
    EXPECT_DOUBLE_EQ(scene.effect->Level()->GetDuration().value, 50.0);
    EXPECT_DOUBLE_EQ(scene.effect->Amount()->GetDuration().value, 600.0);  // empty block record
    EXPECT_DOUBLE_EQ(kid->Level()->GetDuration().value, 50.0);
}

TEST(EffectEventTest, PostChangeEventCollectsFlags) {
    Scene scene;
    // A single flagged setting is enough to set the flag on the event; flags that no setting asks
    // for stay false.
    scene.effect->Amount()->SetAffectGLCtrlGraph(true);
    scene.effect->PostChangeEvent();
    ASSERT_EQ(scene.block->received.size(), 1u);
    auto event = std::dynamic_pointer_cast<AttributeEvent>(scene.block->received[0]);
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(event->affectGLCtrlGraph);
    EXPECT_FALSE(event->affectTimelineBlock);
    event->SetAllAffected();
    EXPECT_TRUE(event->affectTimelineBlock && event->affectDataOrgnization);

    // A detached effect has nowhere to post.
    scene.resource->Make()->PostChangeEvent();
    EXPECT_EQ(scene.block->received.size(), 1u);
}

TEST(AttributeCommandTest, ACommandWithoutEventManagerSendsNothing) {
    auto resource = std::make_shared<TestEffectResource>("fx");
    auto effect = resource->Make();
    // The first argument is the event manager. Without it Execute(true) still succeeds, and as the
    // effect is in no attribute, its id has no number and the attribute id is empty.
    EffectCopyCmd command(nullptr, std::make_shared<AttributeEvent>(), effect, effect->Clone(nullptr),
                          "quiet");
    EXPECT_TRUE(command.Execute(true));
    EXPECT_EQ(command.GetDescription(), "EffectCopyCmdquiet");
    EXPECT_EQ(command.GetEffectId(), "fx");
    EXPECT_EQ(command.GetMediaAttributeId(), "");
}

TEST(AttributePresetLoaderTest, FoldersComeFromRootsAndKey) {
    // An empty root gives an empty folder, not one that starts at "/". The other folder is root,
    // slash and key, with the braces kept as plain text.
    EffectPresetLoader loader("en", "", "/presets", "VideoAttribute/{KEY}");
    EXPECT_EQ(loader.GetFolderA(), "");
    EXPECT_EQ(loader.GetFolderB(), "/presets/VideoAttribute/{KEY}");
    EXPECT_EQ(loader.GetKey(), "VideoAttribute/{KEY}");
    EXPECT_EQ(AttributePresetLoader::ItemFolder("a", "b"), "a/b");
}
