/*
 * Checks that an effect written to JSON can be read back into another effect of the same resource,
 * and what survives when the JSON is malformed. ToText and ReadInto form the round trip: the first
 * serializes an effect to text, the second parses text and hands it to Unserialize. Child effects
 * are stored with their resource uuid and are rebuilt through the resources that the reading
 * effect allows, so the reading scene must list the same children as the writing one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/model/effectmodel/VideoAttribute.h"
#include "EffectTestSupport.h"
#include "src/foundation/utils/Serialization.h"

using namespace effecttest;

namespace {

// A parent effect with a setting group and allowed children, playing in a block.
struct Scene {
    std::shared_ptr<TestEffectResource> parentResource =
        std::make_shared<TestEffectResource>("parent", EffectOptions{true, true, false});
    std::shared_ptr<TestEffectResource> childA = std::make_shared<TestEffectResource>("childA");
    std::shared_ptr<TestEffectResource> childB = std::make_shared<TestEffectResource>("childB");
    std::shared_ptr<TestBlock> block;
    std::shared_ptr<TestEffect> effect;
    std::shared_ptr<VideoAttribute> attribute;

    // Without children the list stays empty, which makes the reader treat the "children" member
    // differently. The list must be filled before Make copies it.
    explicit Scene(bool withChildren = true) {
        if (withChildren) parentResource->children = {childA, childB};
        effect = parentResource->Make();
        attribute =
            std::make_shared<VideoAttribute>(nullptr, nullptr, MediaAttribute::EffectList{effect}, nullptr);
        block = std::make_shared<TestBlock>(BlockAttribute::AttributeList{attribute});
    }
};

// The value may use memory of the document's allocator, so it is turned into text while the
// document is still alive.
std::string ToText(Effect& effect) {
    rapidjson::Document document;
    rapidjson::Value value = effect.Serialize(document);
    return JsonToString(value);
}

// Returns void because ASSERT_TRUE requires it. A parse failure ends only this helper; the calling
// test goes on.
void ReadInto(Effect& effect, const std::string& json) {
    rapidjson::Document document;
    ASSERT_TRUE(ParseJson(json.c_str(), document)) << json;
    effect.Unserialize(document);
}

}  // namespace

TEST(EffectPersistenceTest, MembersInOrderAndChildrenRebuiltThroughTheirResources) {
    Scene scene;
    scene.effect->Level()->SetValue(TimeKey(0.0), 7);
    scene.effect->GetSettingGroup()->SetEnabledIndexes({2});
    auto a = scene.effect->CreateChildEffect(scene.childA, -1);
    auto b = scene.effect->CreateChildEffect(scene.childB, -1);
    ASSERT_TRUE(a && b);
    std::static_pointer_cast<TestEffect>(a)->Level()->SetValue(TimeKey(0.0), 11);
    std::static_pointer_cast<TestEffect>(b)->Amount()->SetValue(TimeKey(0.0), 0.25f);

    const std::string text = ToText(*scene.effect);
    rapidjson::Document parsed;
    ASSERT_TRUE(ParseJson(text.c_str(), parsed));
    std::vector<std::string> keys;
    for (const auto& member : parsed.GetObject()) keys.emplace_back(member.name.GetString());
    // The order is checked as well as the names, since the last test step compares whole texts.
    EXPECT_EQ(keys, (std::vector<std::string>{"settings", "children", "SettingGroupValue"}));
    std::vector<std::string> settingKeys;
    for (const auto& member : parsed["settings"].GetObject())
        settingKeys.emplace_back(member.name.GetString());
    // The enable setting comes last because the effect's constructor adds it after the other
    // three.
    EXPECT_EQ(settingKeys, (std::vector<std::string>{"level", "amount", "label", "enable"}));
    ASSERT_EQ(parsed["children"].Size(), 2u);
    EXPECT_STREQ(parsed["children"][0]["Resource"].GetString(), "childA");
    EXPECT_STREQ(parsed["children"][1]["Resource"].GetString(), "childB");
    // ChildrenGroup has one entry for each of the four items: empty, level, amount and label.
    // Index 2 is amount.
    EXPECT_EQ(JsonToString(parsed["SettingGroupValue"]),
              R"({"EnableIndexs":[2],"ChildrenGroup":[false,false,false,false]})");

    // A fresh effect of the same resource in another block reads it back.
    Scene other;
    const int madeBefore = other.childA->created;
    ReadInto(*other.effect, text);
    EXPECT_EQ(other.effect->Level()->GetValue(TimeKey(0.0)), 7);
    EXPECT_EQ(other.effect->GetSettingGroup()->GetSelectedItem()->GetName(), "amount");
    auto children = other.effect->GetChildEffects();
    ASSERT_EQ(children.size(), 2u);
    // Reading makes one effect through childA's resource, so the count rises by exactly one.
    EXPECT_EQ(other.childA->created, madeBefore + 1);
    EXPECT_EQ(children[0]->GetResourceUuid(), "childA");
    EXPECT_EQ(children[1]->GetResourceUuid(), "childB");
    EXPECT_EQ(std::static_pointer_cast<TestEffect>(children[0])->Level()->GetValue(TimeKey(0.0)), 11);
    EXPECT_FLOAT_EQ(std::static_pointer_cast<TestEffect>(children[1])->Amount()->GetValue(TimeKey(0.0)),
                    0.25f);
    // Reading numbers the children anew in list order, across resources: childB is the second
    // child and ends in 2.
    EXPECT_EQ(children[1]->GetId(), "childB_1_2");
    EXPECT_EQ(ToText(*other.effect), text);
}

TEST(EffectPersistenceTest, MalformedInputIsSkipped) {
    struct Case {
        const char* name;
        bool withChildren;
        const char* json;
        int level;          // level after reading (was 3)
        size_t children;    // children after reading (was 1 when allowed)
        uint64_t selected;  // group selection after reading (was 1)
    };
    // The reader goes through settings, children and group in that order, and a bad part can stop
    // it there. With settings that are no object, the old child remains. With children that are no
    // array, the old child is already gone but the group stays at 1. When no children are allowed,
    // the same bad member is passed over and the group becomes 3.
    const Case cases[] = {
        {"no children member", true, R"({"settings":{"level":{}}})", 3, 1, 1},
        {"settings not an object", true, R"({"settings":[],"children":[]})", 3, 1, 1},
        {"unknown and empty names", true,
         R"({"settings":{"":1,"nope":2},"children":[],"SettingGroupValue":{"EnableIndexs":[3],"ChildrenGroup":[]}})",
         3, 0, 3},
        {"children not an array", true,
         R"({"settings":{},"children":{},"SettingGroupValue":{"EnableIndexs":[3],"ChildrenGroup":[]}})", 3, 0,
         1},
        {"no allowed children", false,
         R"({"settings":{},"children":{},"SettingGroupValue":{"EnableIndexs":[3],"ChildrenGroup":[]}})", 3, 0,
         3},
        {"bad entries skipped", true,
         R"({"settings":{},"children":[1,{"Resource":"x","Effect":{}},{"Resource":5,"Effect":{}},)"
         R"({"Resource":"childB"},{"Resource":"childA","Effect":{"settings":{},"children":[]}}]})",
         3, 1, 1},
    };
    for (const auto& c : cases) {
        // A new scene for each case, so that leftovers of one input cannot hide the effect of the
        // next.
        Scene scene(c.withChildren);
        scene.effect->Level()->SetValue(TimeKey(0.0), 3);
        scene.effect->GetSettingGroup()->SetEnabledIndexes({1});
        if (c.withChildren) scene.effect->CreateChildEffect(scene.childB, -1);
        ReadInto(*scene.effect, c.json);
        EXPECT_EQ(scene.effect->Level()->GetValue(TimeKey(0.0)), c.level) << c.name;
        EXPECT_EQ(scene.effect->GetChildEffects().size(), c.children) << c.name;
        EXPECT_EQ(*scene.effect->GetSettingGroup()->GetEnabledIndexes().begin(), c.selected) << c.name;
    }
    // The one surviving entry of the last case came from childA.
    Scene scene;
    // Index 5 is the "bad entries skipped" case, so this line depends on the order of the table.
    // The scene starts without children here.
    ReadInto(*scene.effect, cases[5].json);
    EXPECT_EQ(scene.effect->GetChildEffects()[0]->GetResourceUuid(), "childA");
}

TEST(EffectPersistenceTest, ASettingsOwnReaderErrorPassesThrough) {
    Scene scene;
    rapidjson::Document document;
    // An unknown setting name is skipped, but a known setting whose value has the wrong form
    // throws, and Unserialize lets the exception out.
    ASSERT_TRUE(ParseJson(R"({"settings":{"level":5},"children":[]})", document));
    EXPECT_ANY_THROW(scene.effect->Unserialize(document));
}

TEST(EffectPersistenceTest, NoGroupWritesNoGroupValue) {
    auto effect = std::make_shared<TestEffectResource>("plain")->Make();
    const std::string text = ToText(*effect);
    EXPECT_EQ(text.find("SettingGroupValue"), std::string::npos);
    // An effect without children still writes the member as an empty array.
    EXPECT_NE(text.find(R"("children":[])"), std::string::npos);
}
