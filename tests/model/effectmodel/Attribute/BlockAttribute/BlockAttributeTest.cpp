// The timeline block: its own duration, the relays to the effects, detaching, clones and JSON.

#include <gtest/gtest.h>

#include <limits>

#include "BlockSceneSupport.h"
#include "src/foundation/utils/SerializationException.h"

using blockscene::LevelOf;
using blockscene::Scene;
using blockscene::SceneOptions;
using blockscene::TestEffect;
using blocktest::LogCapture;
using blocktest::Parse;
using blocktest::ToText;

// Create must not keep the caller's duration object. The pointer inequality below proves a
// separate clone, and that clone points back to the block as its owner. Each attribute passed in
// gets the same kind of back pointer, while a null event manager is simply kept as null.
TEST(BlockAttribute, CreateClonesTheDurationAndOwnsTheClone) {
    auto passed = BlockDuration::Create(TimeKey(3000.0), true, nullptr);
    auto video = std::make_shared<VideoAttribute>(nullptr, nullptr, MediaAttribute::EffectList{}, nullptr);
    auto block = BlockAttribute::Create(nullptr, passed, {video});
    ASSERT_NE(block->GetBlockDuration(), nullptr);
    EXPECT_NE(block->GetBlockDuration(), passed);
    EXPECT_EQ(block->GetBlockDuration()->GetOwner(), block.get());
    EXPECT_EQ(video->GetOwnerBlock(), block.get());
    EXPECT_EQ(block->GetEventManager(), nullptr);

    // Editing the object passed in leaves the block alone.
    passed->SetFixedSourceTime(TimeKey(42.0));
    passed->DoSetReverse(true);
    // The clone still holds -1 as its fixed source time although the passed object now holds 42,
    // so the two share no state after creation.
    EXPECT_DOUBLE_EQ(block->GetBlockDuration()->GetFixedSourceTime().value, -1.0);
    EXPECT_FALSE(block->GetBlockDuration()->IsReversePlay());

    // This route builds the duration from a length instead of cloning one. With false as the third
    // argument the duration has no speed curve, and an empty attribute list is accepted.
    auto sized = BlockAttribute::CreateWithDuration(nullptr, TimeKey(2000.0), false, {});
    EXPECT_FALSE(sized->GetBlockDuration()->HasCurveSpeed());
    EXPECT_DOUBLE_EQ(sized->GetBlockDuration()->GetDefaultDuration().value, 2000.0);
    EXPECT_TRUE(sized->GetMediaAttributes().empty());
}

// The inner scope destroys the scene while two shared pointers keep the duration and one effect
// alive. The block has to clear the duration's owner pointer when it dies, otherwise the calls
// below would follow a dangling pointer.
TEST(BlockAttribute, ADurationKeptAfterItsBlockRelaysNothingAndMakesNoCommand) {
    std::shared_ptr<BlockDuration> kept;
    std::shared_ptr<TestEffect> effect;
    {
        Scene scene(SceneOptions{true});
        kept = scene.block->GetBlockDuration();
        effect = scene.videoEffect;
    }
    EXPECT_EQ(kept->GetOwner(), nullptr);
    CutInfo cut;
    cut.start = TimeKey(0.0);
    cut.end = TimeKey(100.0);
    kept->NotifyCut(cut, cut);  // no block to relay to
    // The cut spans 100, so an effect still reached by the relay would no longer report its
    // starting length of 1000.
    EXPECT_DOUBLE_EQ(effect->Level()->GetDuration().value, 1000.0);

    // The capture begins after NotifyCut, so the three warnings counted at the end come from the
    // reverse setter and the two continuous-setting calls, which have no block to make a command
    // for.
    LogCapture log;
    EXPECT_EQ(kept->SetReverse(true), nullptr);
    EXPECT_FALSE(kept->IsReversePlay());
    kept->BeginContinuousSetting("drag");
    EXPECT_EQ(kept->EndContinuousSetting(true), nullptr);
    EXPECT_EQ(log.Messages(LOGLEVEL_WARN).size(), 3u);
}

// An attribute can lose its block in two ways: the block drops it while copying another block, or
// the block dies first. Both must clear the attribute's link, because the attribute is shared and
// may live longer than the block.
TEST(BlockAttribute, AnAttributeKeptAfterItsBlockOrDroppedByACopyFindsNoBlock) {
    auto duration = BlockDuration::Create(TimeKey(3000.0), true, nullptr);
    auto dropped = std::make_shared<VideoAttribute>(nullptr, nullptr, MediaAttribute::EffectList{}, nullptr);
    auto outlived = std::make_shared<VideoAttribute>(nullptr, nullptr, MediaAttribute::EffectList{}, nullptr);
    auto block = BlockAttribute::Create(nullptr, duration, {dropped});
    ASSERT_EQ(dropped->GetBlockAttribute(), block);
    // The copied block has no attributes, so the list becomes empty and the attribute held here is
    // released. Its owner is checked before the block is reset, which shows that the copy itself
    // cleared the link.
    block->CopyFrom(BlockAttribute::Create(nullptr, duration, {}));
    EXPECT_TRUE(block->GetMediaAttributes().empty());
    EXPECT_EQ(dropped->GetOwnerBlock(), nullptr);
    block.reset();
    EXPECT_EQ(dropped->GetBlockAttribute(), nullptr);

    auto gone = BlockAttribute::Create(nullptr, duration, {outlived});
    ASSERT_EQ(outlived->GetOwnerBlock(), gone.get());
    // Here the attribute is still in the block's list when the block goes, so it is the block's
    // destruction that has to clear the link.
    gone.reset();
    EXPECT_EQ(outlived->GetOwnerBlock(), nullptr);
    EXPECT_EQ(outlived->GetBlockAttribute(), nullptr);
}

// One relay carries two ranges, and each setting takes its new duration from the range its time
// mode selects. The file range 100 to 400 gives 300, the source-block range 0 to 250 gives 250,
// and the label keeps its 1000.
TEST(BlockAttribute, ACutReachesEveryAttributeAndEachSettingByItsTimeMode) {
    Scene scene;
    ASSERT_NE(scene.block->Detach("TextAttribute", nullptr), nullptr);  // detached ones hear it too
    CutInfo file;
    file.start = TimeKey(100.0);
    file.end = TimeKey(400.0);
    CutInfo sourceBlock;
    sourceBlock.start = TimeKey(0.0);
    sourceBlock.end = TimeKey(250.0);
    scene.block->GetBlockDuration()->NotifyCut(file, sourceBlock);
    // The text effect belongs to the detached attribute. It gets the same values as the video
    // effect, since detaching leaves the attribute in the block's list.
    for (const auto& effect : {scene.videoEffect, scene.textEffect}) {
        EXPECT_DOUBLE_EQ(effect->Level()->GetDuration().value, 300.0);   // file time
        EXPECT_DOUBLE_EQ(effect->Amount()->GetDuration().value, 250.0);  // source-block time
        EXPECT_DOUBLE_EQ(effect->Label()->GetDuration().value, 1000.0);  // mode 2 untouched
    }
}

TEST(BlockAttribute, DetachHidesTheAttributeAndGivesABlockOfItsClone) {
    Scene single(SceneOptions{false, false});
    EXPECT_FALSE(single.block->CanDetach("VideoAttribute"));
    // A refused detach returns null and must not record the id, or the attribute would be hidden
    // with no new block holding its clone.
    EXPECT_EQ(single.block->Detach("VideoAttribute", nullptr), nullptr);
    EXPECT_FALSE(single.block->IsDetached("VideoAttribute"));

    Scene scene;
    // The value is set before detaching so that it can be found again in the clone, where the
    // level must read 7.
    scene.textEffect->Level()->SetValue(TimeKey(0.0), 7);
    EXPECT_TRUE(scene.block->CanDetach("TextAttribute"));
    // An id the block does not hold also gives null rather than an exception.
    EXPECT_EQ(scene.block->Detach("AudioAttribute", nullptr), nullptr);
    // The new block uses the event manager passed to Detach, so commands on the split block can go
    // elsewhere than those of the source block.
    auto otherEvents = std::make_shared<EventManagerSender>();
    auto split = std::dynamic_pointer_cast<BlockAttribute>(scene.block->Detach("TextAttribute", otherEvents));
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->GetEventManager(), otherEvents);
    ASSERT_EQ(split->GetMediaAttributes().size(), 1u);
    auto clone = split->GetAttribute("TextAttribute");
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, scene.text);
    EXPECT_EQ(clone->GetOwnerBlock(), split.get());
    EXPECT_EQ(LevelOf(*split, "TextAttribute"), 7);
    // The split block has its own duration object whose owner is the split block. Sharing the
    // source's object would leave one of the two blocks without a correct back pointer.
    EXPECT_NE(split->GetBlockDuration(), scene.block->GetBlockDuration());
    EXPECT_EQ(split->GetBlockDuration()->GetOwner(), split.get());

    EXPECT_TRUE(scene.block->IsDetached("TextAttribute"));
    EXPECT_EQ(scene.block->GetAttribute("TextAttribute"), nullptr);
    // Detaching only hides the attribute from lookups by id and from the attached list. The
    // original object keeps its place at index 1, which is what lets Reattach bring the same
    // object back later.
    ASSERT_EQ(scene.block->GetMediaAttributes().size(), 2u);
    EXPECT_EQ(scene.block->GetMediaAttributes()[1], scene.text);
    EXPECT_EQ(scene.block->GetAttachedAttributes(), (BlockAttribute::AttributeList{scene.video}));
    EXPECT_FALSE(scene.block->CanDetach("TextAttribute"));

    EXPECT_TRUE(scene.block->Reattach("TextAttribute"));
    EXPECT_EQ(scene.block->GetAttribute("TextAttribute"), scene.text);
    // Reattach reports whether it changed something: the id is no longer in the detached set, so
    // the second call returns false.
    EXPECT_FALSE(scene.block->Reattach("TextAttribute"));
}

// A clone carries over the detached ids and both attributes, including the hidden one, but as new
// objects owned by the clone. Pointer checks prove the separation and the JSON comparison proves
// equal content.
TEST(BlockAttribute, CloneKeepsDetachedIdsWithNewObjects) {
    Scene scene(SceneOptions{true});
    scene.videoEffect->Level()->SetValue(TimeKey(0.0), 4);
    scene.block->Detach("TextAttribute", nullptr);
    auto otherEvents = std::make_shared<EventManagerSender>();
    auto clone = std::dynamic_pointer_cast<BlockAttribute>(scene.block->Clone(otherEvents));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetEventManager(), otherEvents);
    EXPECT_EQ(clone->GetDetachedIds(), scene.block->GetDetachedIds());
    ASSERT_EQ(clone->GetMediaAttributes().size(), 2u);
    EXPECT_NE(clone->GetMediaAttributes()[0], scene.video);
    EXPECT_EQ(clone->GetMediaAttributes()[0]->GetOwnerBlock(), clone.get());
    EXPECT_EQ(LevelOf(*clone, "VideoAttribute"), 4);
    EXPECT_TRUE(clone->GetBlockDuration()->HasCurveSpeed());
    EXPECT_EQ(ToText(*clone), scene.Json());
}

TEST(BlockAttribute, JsonMembersComeInTheirOrder) {
    Scene scene;
    rapidjson::Document parsed = Parse(scene.Json());
    std::vector<std::string> keys;
    // A rapidjson object keeps its members in the order they were read, so collecting the names
    // shows the order in which the block wrote them.
    for (const auto& member : parsed.GetObject()) keys.emplace_back(member.name.GetString());
    EXPECT_EQ(keys, (std::vector<std::string>{"detachedAttrs", "mediaAttrVec", "blockDuration"}));
    ASSERT_TRUE(parsed["detachedAttrs"].IsArray());
    // The list of detached ids is written as an empty array when nothing is detached, so the
    // member is present in that case too.
    EXPECT_EQ(parsed["detachedAttrs"].Size(), 0u);
    std::vector<std::string> ids;
    // Despite its name, this member is an object keyed by attribute id, and the ids follow the
    // order of the block's attribute list.
    for (const auto& member : parsed["mediaAttrVec"].GetObject()) ids.emplace_back(member.name.GetString());
    EXPECT_EQ(ids, (std::vector<std::string>{"VideoAttribute", "TextAttribute"}));
    EXPECT_EQ(JsonToString(parsed["blockDuration"]), ToText(*scene.block->GetBlockDuration()));

    scene.block->Detach("TextAttribute", nullptr);
    rapidjson::Document detached = Parse(scene.Json());
    EXPECT_EQ(JsonToString(detached["detachedAttrs"]), R"(["TextAttribute"])");
}

// Reading must be all or nothing. Each malformed input either returns false or throws, and the
// block's JSON afterwards must equal the text taken before, which rules out a partly applied
// object.
TEST(BlockAttribute, RefusedObjectsChangeNothing) {
    Scene scene(SceneOptions{true});
    scene.videoEffect->Level()->SetValue(TimeKey(0.0), 3);
    const std::string duration = ToText(*scene.block->GetBlockDuration());
    // A reversed duration that would be taken if the rest were sound.
    std::string reversed = duration;
    // The searched text is 19 characters long, so exactly that member is swapped. If the writer
    // put a space after the colon, find would return npos and replace would throw.
    reversed.replace(reversed.find("\"reversePlay\":false"), 19, "\"reversePlay\":true");
    // Level 9 differs from the 3 set above, so an effect that was read before the refusal would
    // show up in the check at the end of the loop.
    const std::string level9 =
        R"({"VideoAttribute":{"index":4294967295,"effects":{"fx_1":{"settings":{"level":9}}}}})";
    struct Case {
        const char* name;
        std::string json;
        const char* message;  // empty: ignored without an error
    };
    // The faulty part is paired with sound parts on purpose: a valid level, a reversed duration or
    // a first valid id. Code that applied members as it met them would fail here even though it
    // reports the error.
    const Case cases[] = {
        {"array", "[1,2]", ""},
        {"string", "\"block\"", ""},
        {"no blockDuration", R"({"detachedAttrs":["VideoAttribute"],"mediaAttrVec":)" + level9 + "}",
         "BlockAttribute::Unserialize: None blockduration."},
        {"mediaAttrVec not an object", R"({"mediaAttrVec":[],"blockDuration":)" + reversed + "}",
         "BlockAttribute::Unserialize: mediaAttrVec is not an object."},
        {"detached id not a string",
         R"({"detachedAttrs":["TextAttribute",5],"mediaAttrVec":)" + level9 + R"(,"blockDuration":)" +
             reversed + "}",
         "BlockAttribute::Unserialize: detached id is not a string."},
    };
    const std::string before = scene.Json();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rapidjson::Document document = Parse(c.json);
        if (std::string(c.message).empty()) {
            EXPECT_FALSE(scene.block->Unserialize(document));
        } else {
            try {
                scene.block->Unserialize(document);
                // This failure does not end the test, so the state checks after the branch still
                // run for the case.
                ADD_FAILURE() << "no exception";
            } catch (const SerializationException& error) {
                EXPECT_EQ(error.Message(), c.message);
                EXPECT_EQ(error.Function(), "BlockAttribute::Unserialize");
            }
        }
        // All cases share one scene, so this check also guarantees that the next case starts from
        // the same state.
        EXPECT_EQ(scene.Json(), before);
        EXPECT_EQ(LevelOf(*scene.block, "VideoAttribute"), 3);
    }
}

// Reading merges into an existing block. Its own attributes are updated in place, ids it lacks are
// ignored, and the stored detached ids are added to the ones it already has.
TEST(BlockAttribute, ReadingSkipsUnknownIdsAndAddsDetachedIds) {
    Scene source(SceneOptions{true});
    source.videoEffect->Level()->SetValue(TimeKey(0.0), 6);
    source.block->GetBlockDuration()->DoSetReverse(true);
    rapidjson::Document stored = Parse(source.Json());
    // An attribute kind the reading block lacks is skipped.
    rapidjson::Value audio(rapidjson::kObjectType);
    stored["mediaAttrVec"].AddMember("AudioAttribute", audio, stored.GetAllocator());
    // Only VideoAttribute is detached in the stored text and only TextAttribute in the target, so
    // the final set of both shows a union and not a replacement.
    stored["detachedAttrs"].PushBack("VideoAttribute", stored.GetAllocator());

    Scene target(SceneOptions{true});
    target.block->Detach("TextAttribute", nullptr);
    EXPECT_TRUE(target.block->Unserialize(stored));
    EXPECT_EQ(target.block->GetMediaAttributes().size(), 2u);
    // The attribute object is the same one as before, so pointers that others hold to it stay
    // valid after a read.
    EXPECT_EQ(target.block->GetMediaAttributes()[0], target.video);  // read in place
    EXPECT_EQ(LevelOf(*target.block, "VideoAttribute"), 6);
    EXPECT_TRUE(target.block->GetBlockDuration()->IsReversePlay());
    EXPECT_EQ(target.block->GetDetachedIds(), (std::set<std::string>{"TextAttribute", "VideoAttribute"}));
}

TEST(BlockAttribute, AnEffectWithTwoChildrenRoundTripsInsideTheBlock) {
    Scene source;
    auto a = source.videoEffect->CreateChildEffect(source.childA, -1);
    // Both calls pass -1 and the children keep the order of creation, childA before childB, as the
    // restored list confirms below.
    auto b = source.videoEffect->CreateChildEffect(source.childB, -1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::static_pointer_cast<TestEffect>(a)->Level()->SetValue(TimeKey(0.0), 11);
    // The two children get different settings changed, so swapped or merged children would be
    // noticed after reading.
    std::static_pointer_cast<TestEffect>(b)->Amount()->SetValue(TimeKey(0.0), 0.25f);
    // Children take the block's duration.
    EXPECT_DOUBLE_EQ(std::static_pointer_cast<TestEffect>(a)->Level()->GetDuration().value,
                     source.videoEffect->Level()->GetDuration().value);
    const std::string text = source.Json();

    // A block built the same way, with its own resources of the same uuids.
    Scene target;
    rapidjson::Document document = Parse(text);
    EXPECT_TRUE(target.block->Unserialize(document));
    auto children = target.videoEffect->GetChildEffects();
    ASSERT_EQ(children.size(), 2u);
    // The stored uuids are resolved to the target's own resource objects, not to those of the
    // source scene.
    EXPECT_EQ(children[0]->GetResource(), target.childA);
    EXPECT_EQ(children[1]->GetResource(), target.childB);
    EXPECT_EQ(std::static_pointer_cast<TestEffect>(children[0])->Level()->GetValue(TimeKey(0.0)), 11);
    EXPECT_FLOAT_EQ(std::static_pointer_cast<TestEffect>(children[1])->Amount()->GetValue(TimeKey(0.0)),
                    0.25f);
    // Restored children must be wired to the new attribute and block as well.
    EXPECT_EQ(children[0]->GetMediaAttribute(), target.video);
    EXPECT_EQ(children[0]->GetBlockAttribute(), target.block);
    EXPECT_EQ(target.Json(), text);
}

TEST(BlockAttribute, EffectQueriesVisitEveryAttribute) {
    Scene scene;
    scene.block->Detach("TextAttribute", nullptr);
    // Detached attributes still count: both render chains hold an effect of "fx".
    EXPECT_EQ(scene.block->GetEffectResourceUuids(), (std::vector<std::string>{"fx", "fx"}));
    EXPECT_FALSE(scene.block->CanAddEffect(scene.fx));  // each attribute already has one enabled
    auto other = std::make_shared<blockscene::TestEffectResource>("other");
    EXPECT_TRUE(scene.block->CanAddEffect(other));
    // Effects enter through the attributes' AddEffect; the block's request changes nothing.
    EXPECT_EQ(scene.block->CreateEffect(other, "other"), nullptr);
    EXPECT_EQ(scene.video->GetRenderEffects().size(), 1u);
    // Releasing caches must not drop effects: both uuids are still reported afterwards.
    scene.block->ReleaseAttributeCaches();
    EXPECT_EQ(scene.block->GetEffectResourceUuids().size(), 2u);
}
