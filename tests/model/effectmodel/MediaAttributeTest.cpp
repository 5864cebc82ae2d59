/*
 * Checks how a media attribute keeps its effects in numbered groups and what follows for ids,
 * rendering, saving and copying. Built makes a video attribute with fixed groups, and most tests
 * change it and look at the lists it returns. Effects added later go to group 2, which is numbered
 * on its own, so an id can occur in two groups. Saved values and copies find their partners by id
 * or by position, so numbering and enabled state decide which effect receives a value.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/model/effectmodel/EffectAttribute.h"
#include "src/model/effectmodel/TextAttribute.h"
#include "src/model/effectmodel/VideoAttribute.h"
#include "EffectTestSupport.h"
#include "src/foundation/utils/Serialization.h"

using namespace effecttest;

namespace {

using List = MediaAttribute::EffectList;

// The value's memory belongs to the document's allocator, so the document has to live until the
// text is made.
std::string ToText(MediaAttribute& attribute) {
    rapidjson::Document document;
    rapidjson::Value value = attribute.Serialize(document);
    return JsonToString(value);
}

// A video block's attribute: groups 0, 1, 3 (empty) and 5, two effects of "fx" in groups 1 and 5.
struct Built {
    // An effect's id starts with the name of its resource: the first effect of "fx" is "fx_1".
    std::shared_ptr<MediaResource> media = std::make_shared<MediaResource>("media");
    std::shared_ptr<TestEffectResource> fx = std::make_shared<TestEffectResource>("fx");
    std::shared_ptr<TestEffectResource> other = std::make_shared<TestEffectResource>("other");
    std::shared_ptr<TestEffectResource> source = std::make_shared<TestEffectResource>("source");
    // The digit is the group, the letter the place within group 1.
    std::shared_ptr<TestEffect> g0, g1a, g1b, g5;
    std::shared_ptr<VideoAttribute> attribute;
    // Puts the attribute into a block and keeps that block for as long as the fixture lives.
    // CopyValuesFrom depends on it: an attribute without a block gets no missing effects added.
    std::shared_ptr<TestBlock> block;

    Built() {
        g0 = source->Make();
        g1a = fx->Make();
        g1b = other->Make();
        g5 = fx->Make();
        // Group 2 is left out on purpose of this map, yet GetEffectGroups reports it, empty, after
        // construction.
        MediaAttribute::EffectGroups groups{{0, {g0}}, {1, {g1a, g1b}}, {3, {}}, {5, {g5}}};
        attribute = std::make_shared<VideoAttribute>(media, nullptr, groups, nullptr);
        block = std::make_shared<TestBlock>(BlockAttribute::AttributeList{attribute});
    }
};

}  // namespace

TEST(MediaAttributeTest, EffectsAreNumberedPerResourceAcrossGroups) {
    Built built;
    EXPECT_EQ(built.g1a->GetId(), "fx_1");
    // The count for "fx" runs on across groups: g1a in group 1 takes 1 and g5 in group 5 takes 2.
    // The other two resources have one effect apiece and start at 1.
    EXPECT_EQ(built.g5->GetId(), "fx_2");
    EXPECT_EQ(built.g1b->GetId(), "other_1");
    EXPECT_EQ(built.g0->GetId(), "source_1");
    EXPECT_EQ(built.g5->GetMediaAttribute(), built.attribute);
    EXPECT_EQ(built.attribute->GetId(), "VideoAttribute");

    // The list form gives every effect the number 1.
    auto fx = std::make_shared<TestEffectResource>("fx");
    // A plain list ends up in group 1. Three effects of one resource then share the id "fx_1", so
    // an id alone doesn't tell them apart.
    List three{fx->Make(), fx->Make(), fx->Make()};
    auto listed = std::make_shared<VideoAttribute>(nullptr, nullptr, three, nullptr);
    for (const auto& effect : three) EXPECT_EQ(effect->GetId(), "fx_1");
    EXPECT_EQ(listed->GetEffectGroups().at(1), three);
}

TEST(MediaAttributeTest, RenderChainIsGroupOneThenFiveWithoutGroupZero) {
    Built built;
    // The order follows the group numbers and, inside group 1, the order given to the constructor.
    // Group 0 is left out of rendering.
    EXPECT_EQ(built.attribute->GetRenderEffects(), (List{built.g1a, built.g1b, built.g5}));
    auto groups = built.attribute->GetEffectGroups();
    ASSERT_EQ(groups.count(2), 1u);
    EXPECT_TRUE(groups.at(2).empty());

    // Added effects render between groups 1 and 3; disabled ones still render.
    auto added = built.fx->Make();
    built.attribute->AddEffect(added);
    built.g1b->SetEnabled(false);
    EXPECT_EQ(built.attribute->GetRenderEffects(), (List{built.g1a, built.g1b, added, built.g5}));
    // Unlike the render chain, the enabled list includes group 0 and drops the disabled g1b.
    EXPECT_EQ(built.attribute->GetEnabledEffects(), (List{built.g0, built.g1a, added, built.g5}));
    // The fixed effects leave out group 2 and still include group 0 and disabled effects.
    EXPECT_EQ(built.attribute->GetFixedEffects(), (List{built.g0, built.g1a, built.g1b, built.g5}));
}

TEST(MediaAttributeTest, AddEffectNumbersAfterTheHighestOfItsResource) {
    Built built;
    auto first = built.fx->Make();
    auto third = built.fx->Make();
    // The number is set before the effect is added, and AddEffect keeps it instead of giving the
    // next free one, 2.
    third->AssignChildIndex(3);
    built.attribute->AddEffect(first);
    built.attribute->AddEffect(third);
    // Group 2 counts by itself, so this effect is "fx_1" although g1a in group 1 has that id too.
    EXPECT_EQ(first->GetId(), "fx_1");
    EXPECT_EQ(third->GetId(), "fx_3");
    auto next = built.fx->Make();
    built.attribute->AddEffect(next);
    // The next number is the highest one of the resource in the group plus one, 3 + 1 = 4; the gap
    // at 2 isn't filled.
    EXPECT_EQ(next->GetId(), "fx_4");
    EXPECT_EQ(built.attribute->FindEnabledEffectByResource("fx", 4), next);
    // The order is by group, not by number: g1a from group 1, then the three added effects, then
    // g5 from group 5.
    EXPECT_EQ(built.attribute->GetEnabledEffectsOfResource("fx"),
              (List{built.g1a, first, third, next, built.g5}));
}

TEST(MediaAttributeTest, StreamIndexPersistsAndNoStreamWritesAllOnes) {
    Built built;
    // Without a stream the index is written as 4294967295, the largest 32-bit unsigned value. The
    // 19 characters are 9 for the opening brace and key plus 10 digits.
    EXPECT_EQ(ToText(*built.attribute).substr(0, 19), R"({"index":4294967295)");

    auto media = std::make_shared<MediaResource>("clip");
    auto video = std::make_shared<TestVideoStream>(0, false);
    auto cover = std::make_shared<TestVideoStream>(1, true);
    auto text = std::make_shared<TextStream>();
    text->index = 2;
    media->streams = {video, cover, text};
    auto attribute = std::make_shared<VideoAttribute>(media, nullptr, List{}, nullptr);
    // The video attribute offers neither the cover nor the text stream. The text attribute adds
    // the text stream, and the effect attribute offers none.
    EXPECT_EQ(attribute->GetStreams(), (std::vector<std::shared_ptr<Stream>>{video}));
    auto textAttribute = std::make_shared<TextAttribute>(media, nullptr, List{}, nullptr);
    EXPECT_EQ(textAttribute->GetStreams(), (std::vector<std::shared_ptr<Stream>>{video, text}));
    EXPECT_EQ(textAttribute->GetId(), "TextAttribute");
    auto effectAttribute = std::make_shared<EffectAttribute>(media, List{}, nullptr);
    EXPECT_TRUE(effectAttribute->GetStreams().empty());
    EXPECT_EQ(effectAttribute->GetId(), "EffectAttribute");

    // A stream outside the attribute's own list is refused and the selection stays empty.
    EXPECT_FALSE(attribute->SelectStream(cover));
    EXPECT_EQ(attribute->GetStream(), nullptr);
    rapidjson::Document document;
    ASSERT_TRUE(ParseJson(R"({"index":4294967295,"effects":{}})", document));
    // The all-ones index matches no stream, so reading it back keeps "no stream".
    attribute->Unserialize(document);
    EXPECT_EQ(attribute->GetStream(), nullptr);
    // The "effects" member may be missing; the index is read all the same.
    ASSERT_TRUE(ParseJson(R"({"index":0})", document));
    attribute->Unserialize(document);
    EXPECT_EQ(attribute->GetStream(), video);
    EXPECT_EQ(ToText(*attribute), R"({"index":0,"effects":{}})");
    ASSERT_TRUE(ParseJson(R"({"index":9})", document));
    attribute->Unserialize(document);
    // No stream has index 9, so the earlier choice stays instead of being cleared.
    EXPECT_EQ(attribute->GetStream(), video);
}

TEST(MediaAttributeTest, EffectsPersistByIdAndOnlyIntoEnabledEffects) {
    Built built;
    built.g1a->Level()->SetValue(TimeKey(0.0), 4);
    built.g5->Level()->SetValue(TimeKey(0.0), 5);
    const std::string text = ToText(*built.attribute);
    rapidjson::Document parsed;
    ASSERT_TRUE(ParseJson(text.c_str(), parsed));
    std::vector<std::string> ids;
    for (const auto& member : parsed["effects"].GetObject()) ids.emplace_back(member.name.GetString());
    // The members are written in group order 0, 1, 5, with ids as keys.
    EXPECT_EQ(ids, (std::vector<std::string>{"source_1", "fx_1", "other_1", "fx_2"}));

    // A second Built numbers its effects the same way, so the saved ids find their partners in it.
    Built fresh;
    fresh.g5->SetEnabled(false);
    fresh.attribute->Unserialize(parsed);
    EXPECT_EQ(fresh.g1a->Level()->GetValue(TimeKey(0.0)), 4);
    EXPECT_EQ(fresh.g5->Level()->GetValue(TimeKey(0.0)), 0);  // disabled: not found, not read
}

TEST(MediaAttributeTest, FindByIdSeesMasksAndChildrenOfDisabledParents) {
    Built built;
    auto childResource = std::make_shared<TestEffectResource>("kid");
    built.g1a->AddChildResource(childResource);
    auto kid = childResource->Make();
    built.g1a->InsertChildEffect(kid, -1);
    auto mask = childResource->Make();
    built.g1b->SetMaskEffect(mask);
    built.g1a->SetEnabled(false);
    // The parent g1a is disabled and can't be found itself, but the search still goes down into
    // its children.
    EXPECT_EQ(built.attribute->FindEffectById("kid_1_1"), kid);
    EXPECT_EQ(mask->GetId(), "kid_1_1");  // the same id under another parent: the first found wins
    EXPECT_EQ(built.attribute->FindEffectById("fx_1"), nullptr);
    kid->SetEnabled(false);
    // With the child disabled the search goes on and reaches the mask of g1b, which has the same
    // id.
    EXPECT_EQ(built.attribute->FindEffectById("kid_1_1"), mask);
}

TEST(MediaAttributeTest, CanAddEffectOnlyForAVideoEffectNotYetEnabled) {
    Built built;
    // An enabled effect of this resource already exists, so another is refused.
    EXPECT_FALSE(built.attribute->CanAddEffect(built.fx));
    built.g1a->SetEnabled(false);
    // Both "fx" effects, in groups 1 and 5, have to be disabled before the resource may be added
    // again.
    built.g5->SetEnabled(false);
    EXPECT_TRUE(built.attribute->CanAddEffect(built.fx));
    // A media resource is no effect resource, so it can't be added.
    EXPECT_FALSE(built.attribute->CanAddEffect(built.media));
    auto effectAttribute = std::make_shared<EffectAttribute>(built.fx, List{}, nullptr);
    // An effect attribute refuses even a resource it has no effect of.
    EXPECT_FALSE(effectAttribute->CanAddEffect(std::make_shared<TestEffectResource>("new")));
    EXPECT_EQ(built.attribute->CreateEffect(built.fx, nullptr, "x"), nullptr);
}

TEST(MediaAttributeTest, CloneCopiesEveryGroupAndCopyFromPairsEffects) {
    Built built;
    built.g1a->Level()->SetValue(TimeKey(0.0), 9);
    auto added = built.other->Make();
    built.attribute->AddEffect(added);

    auto clone = built.attribute->Clone(nullptr);
    // Gives the clone a block of its own, which the check on GetBlockAttribute below relies on.
    auto otherBlock = std::make_shared<TestBlock>(BlockAttribute::AttributeList{clone});
    auto groups = clone->GetEffectGroups();
    ASSERT_EQ(groups.at(1).size(), 2u);
    // The clone holds new effect objects with the same ids and values, and they point back to the
    // clone.
    EXPECT_NE(groups.at(1)[0], built.g1a);
    EXPECT_EQ(groups.at(1)[0]->GetId(), "fx_1");
    EXPECT_EQ(std::static_pointer_cast<TestEffect>(groups.at(1)[0])->Level()->GetValue(TimeKey(0.0)), 9);
    EXPECT_EQ(groups.at(1)[0]->GetMediaAttribute(), clone);
    ASSERT_EQ(groups.at(2).size(), 1u);
    // Group 2 numbers by its own effects only.
    EXPECT_EQ(groups.at(2)[0]->GetId(), "other_1");
    EXPECT_EQ(groups.at(5)[0]->GetId(), "fx_2");
    EXPECT_EQ(clone->GetBlockAttribute(), otherBlock);

    // Copying back pairs the fixed effects (same objects) and rebuilds group 2 by id.
    auto livePaired = groups.at(1)[0];
    built.g1a->Level()->SetValue(TimeKey(0.0), 1);
    auto second = built.fx->Make();
    built.attribute->AddEffect(second);
    ASSERT_TRUE(clone->CopyFrom(built.attribute));
    auto after = clone->GetEffectGroups();
    EXPECT_EQ(after.at(1)[0], livePaired);
    // The value 1 set on the original after cloning has replaced the 9, while the effect object
    // stayed the same.
    EXPECT_EQ(std::static_pointer_cast<TestEffect>(livePaired)->Level()->GetValue(TimeKey(0.0)), 1);
    ASSERT_EQ(after.at(2).size(), 2u);
    // In group 2 the effect with the id "other_1" is kept as it is; "fx_1" had no partner, so a
    // new copy is made.
    EXPECT_EQ(after.at(2)[0], groups.at(2)[0]);
    EXPECT_EQ(after.at(2)[1]->GetId(), "fx_1");
    EXPECT_NE(after.at(2)[1], second);

    // A fixed group with fewer effects than the other's is paired up to its size, the rest cloned.
    auto partial = std::make_shared<VideoAttribute>(
        built.media, nullptr, MediaAttribute::EffectGroups{{1, {built.fx->Make()}}}, nullptr);
    ASSERT_TRUE(partial->CopyFrom(built.attribute));
    // Group 1 held one effect and the source has two: the first is paired, and "other_1" is added
    // as a clone.
    EXPECT_EQ(partial->GetEffectGroups().at(1).size(), 2u);
    EXPECT_EQ(partial->GetEffectGroups().at(1)[1]->GetId(), "other_1");
}

TEST(MediaAttributeTest, CopyFromRefusesOtherKindsAndResourcesWithoutChanges) {
    Built built;
    auto otherMedia = std::make_shared<MediaResource>("elsewhere");
    auto foreign = std::make_shared<VideoAttribute>(otherMedia, nullptr, List{}, nullptr);
    auto text = std::make_shared<TextAttribute>(built.media, nullptr, List{}, nullptr);
    const std::string before = ToText(*built.attribute);
    // The kind matches here but the resource differs, which is enough to refuse.
    EXPECT_FALSE(built.attribute->CopyFrom(foreign));
    // The kinds are compared one way: a plain video attribute isn't accepted as a text attribute,
    // though the reverse copy below is.
    EXPECT_FALSE(text->CopyFrom(built.attribute));
    EXPECT_FALSE(built.attribute->CopyValuesFrom(
        std::make_shared<EffectAttribute>(built.media, List{}, nullptr), nullptr));
    EXPECT_EQ(ToText(*built.attribute), before);
    EXPECT_EQ(built.attribute->GetResource(), built.media);
    // A text attribute qualifies as a video attribute.
    auto textOfSame = std::make_shared<TextAttribute>(built.media, nullptr, List{}, nullptr);
    EXPECT_TRUE(built.attribute->CopyFrom(textOfSame));
    // CopyFrom takes over the source's id as well, so the video attribute now answers with the
    // text attribute's.
    EXPECT_EQ(built.attribute->GetId(), "TextAttribute");
}

TEST(MediaAttributeTest, CopyValuesFromAddsMissingEffectsOnlyInABlock) {
    Built target;
    Built source;
    source.g1a->Level()->SetValue(TimeKey(0.0), 6);
    source.attribute->AddEffect(source.other->Make());
    // Effects that both sides have get the source's values; the "other_1" added to the source's
    // group 2 has no partner there and is created in the target.
    EXPECT_TRUE(target.attribute->CopyValuesFrom(source.attribute, source.block->GetBlockDuration()));
    EXPECT_EQ(target.g1a->Level()->GetValue(TimeKey(0.0)), 6);
    auto added = target.attribute->GetEffectGroups().at(2);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->GetId(), "other_1");

    Built detached;
    auto loose =
        std::make_shared<VideoAttribute>(detached.media, nullptr, List{detached.fx->Make()}, nullptr);
    // This attribute isn't in a block, so the effects it lacks are left out.
    loose->CopyValuesFrom(source.attribute, nullptr);
    EXPECT_TRUE(loose->GetEffectGroups()[2].empty());
}

TEST(MediaAttributeTest, ResetEffectsEmptiesAddedGroupAndResetsTheRest) {
    Built built;
    built.attribute->AddEffect(built.other->Make());
    built.g5->Level()->SetValue(TimeKey(0.0), 3);
    // Group 2 is emptied, while fixed effects such as g5 stay and go back to their default values.
    EXPECT_TRUE(built.attribute->ResetEffects(nullptr));
    EXPECT_TRUE(built.attribute->GetEffectGroups().at(2).empty());
    EXPECT_EQ(built.g5->Level()->GetValue(TimeKey(0.0)), 0);
    // The result tells whether anything changed: a second reset finds nothing left to do and
    // returns false.
    EXPECT_FALSE(built.attribute->ResetEffects(nullptr));
    EXPECT_FALSE(built.attribute->ApplyPreset(nullptr, TimeKey(0.0), TimeKey(1.0), nullptr));
}
