/*
 * Checks how a group of settings numbers its items, tracks the enabled indexes and carries that
 * selection through JSON and copies. An exclusive group starts with its first item selected, while
 * a free group starts with none. Only the selection travels: a group must first be built with its
 * items, and reading or copying then changes the enabled indexes. The helpers build the same
 * four-item group for several tests, so indexes mean the same item throughout.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "src/model/effectmodel/SettingGroup.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/foundation/utils/Serialization.h"

namespace {

// The id is what GetName and Find work with; the value, default and time of the setting play no
// part in these tests.
std::shared_ptr<EffectSettingBase> Named(const std::string& id) {
    auto setting = std::make_shared<EffectSetting<int>>(0, TimeKey(1.0), 0);
    setting->SetInfo(id, "", "");
    return setting;
}

// The empty item comes first and takes index 0 under the name None, so the three settings sit at 1
// to 3.
std::shared_ptr<SettingGroup> Pattern() {
    auto group = SettingGroup::Create(SettingGroup::kExclusive, "Pattern");
    group->AddEmptyItem();
    for (const char* id : {"BackgroundColor", "BackgroundBlurLevel", "BackgroundImage"})
        group->AddItem(Named(id));
    return group;
}

std::string Text(const SettingGroup& group) {
    // Declared before the value because rapidjson values can use memory owned by the document,
    // which must outlive them.
    rapidjson::Document document;
    rapidjson::Value value = group.Serialize(document);
    return JsonToString(value);
}

// The assertion needs a function returning void. If parsing fails it leaves before the group is
// touched.
void Read(SettingGroup& group, const char* json) {
    rapidjson::Document document;
    ASSERT_TRUE(ParseJson(json, document));
    group.UnserializeIndexes(document);
}

}  // namespace

TEST(SettingGroupTest, ExclusiveGroupSelectsTheFirstItem) {
    auto group = Pattern();
    ASSERT_EQ(group->GetItems().size(), 4u);
    const char* names[] = {"None", "BackgroundColor", "BackgroundBlurLevel", "BackgroundImage"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(group->GetItems()[i]->GetName(), names[i]);
        EXPECT_EQ(group->GetItems()[i]->GetIndex(), i);
        EXPECT_EQ(group->GetItems()[i]->GetGroup(), group.get());
    }
    // Adding the items was enough to enable index 0; nothing selected it explicitly.
    EXPECT_EQ(group->GetEnabledIndexes(), (std::set<uint64_t>{0}));
    EXPECT_EQ(group->GetSelectedItem()->GetName(), "None");

    EXPECT_EQ(group->Find("BackgroundBlurLevel"), group->GetItems()[2]);
    // Find looks among the items, so the group's own name is not a match.
    EXPECT_EQ(group->Find("Pattern"), nullptr);

    // A selected item exists only when exactly one index is enabled and it names an item.
    group->SetEnabledIndexes({1, 2});
    EXPECT_EQ(group->GetSelectedItem(), nullptr);
    group->SetEnabledIndexes({7});  // names no item: kept, written back, not selected
    EXPECT_EQ(group->GetSelectedItem(), nullptr);
    EXPECT_EQ(Text(*group), R"({"EnableIndexs":[7],"ChildrenGroup":[false,false,false,false]})");
}

TEST(SettingGroupTest, FreeGroupHasNoSelection) {
    auto group = SettingGroup::Create(0, "Free");
    // The empty item belongs to exclusive groups, and here the call adds nothing.
    group->AddEmptyItem();
    EXPECT_TRUE(group->GetItems().empty());
    group->AddItem(Named("a"));
    group->AddItem(Named("b"));
    EXPECT_TRUE(group->GetEnabledIndexes().empty());
    EXPECT_EQ(group->GetSelectedItem(), nullptr);
}

TEST(SettingGroupTest, SelectionPersists) {
    auto group = Pattern();
    group->SetEnabledIndexes({2});
    const std::string text = Text(*group);
    EXPECT_EQ(text, R"({"EnableIndexs":[2],"ChildrenGroup":[false,false,false,false]})");

    auto fresh = Pattern();
    Read(*fresh, text.c_str());
    EXPECT_EQ(fresh->GetSelectedItem()->GetName(), "BackgroundBlurLevel");

    struct Case {
        const char* json;
        std::set<uint64_t> expected;
    };
    // Both members must be present, but the content of ChildrenGroup is not looked at, so 7 will
    // do. Within the index array, entries that are not non-negative integers are skipped: of -1,
    // "x", 1.5 and 0 only 0 remains.
    const Case cases[] = {
        {R"({"EnableIndexs":[3]})", {2}},                           // no "ChildrenGroup": unchanged
        {R"([1])", {2}},                                            // not an object
        {R"({"ChildrenGroup":[]})", {2}},                           // no "EnableIndexs"
        {R"({"EnableIndexs":[3,1,3],"ChildrenGroup":7})", {1, 3}},  // duplicates collapse
        {R"({"EnableIndexs":5,"ChildrenGroup":[]})", {}},           // not an array: cleared
        {R"({"EnableIndexs":[-1,"x",1.5,0],"ChildrenGroup":[]})", {0}},
    };
    for (const auto& c : cases) {
        // Reset before every case, so an expected {2} means the read left the selection alone.
        fresh->SetEnabledIndexes({2});
        Read(*fresh, c.json);
        EXPECT_EQ(fresh->GetEnabledIndexes(), c.expected) << c.json;
    }
}

TEST(SettingGroupTest, NestedGroupsSerializeAndCopy) {
    auto outer = SettingGroup::Create(0, "Outer");
    auto inner = Pattern();
    outer->AddItem(Named("x"));
    outer->AddGroup(inner);
    inner->SetEnabledIndexes({3});
    // ChildrenGroup has one entry per item: false for a plain setting, the nested group's own
    // object for a group.
    EXPECT_EQ(
        Text(*outer),
        R"({"EnableIndexs":[],"ChildrenGroup":[false,{"EnableIndexs":[3],"ChildrenGroup":[false,false,false,false]}]})");
    // The search goes down into nested groups.
    EXPECT_EQ(outer->Find("BackgroundImage"), inner->GetItems()[3]);

    // Reading the outer group leaves the nested selection alone.
    Read(*outer, R"({"EnableIndexs":[1],"ChildrenGroup":[false,{"EnableIndexs":[0],"ChildrenGroup":[]}]})");
    EXPECT_EQ(outer->GetEnabledIndexes(), (std::set<uint64_t>{1}));
    EXPECT_EQ(inner->GetEnabledIndexes(), (std::set<uint64_t>{3}));

    // The target is built with the same structure first, since copying transfers selections and
    // not items.
    auto copyOuter = SettingGroup::Create(0, "Outer");
    auto copyInner = Pattern();
    copyOuter->AddItem(Named("x"));
    copyOuter->AddGroup(copyInner);
    copyOuter->CopyFrom(outer);
    EXPECT_EQ(copyOuter->GetEnabledIndexes(), (std::set<uint64_t>{1}));
    EXPECT_EQ(copyInner->GetEnabledIndexes(), (std::set<uint64_t>{3}));

    // Different item counts: the selection stays, nested groups at common indexes still copy.
    auto shorter = SettingGroup::Create(0, "Outer");
    auto shorterInner = Pattern();
    shorter->AddItem(Named("x"));
    shorter->AddGroup(shorterInner);
    // Gives the target three items against two in the source, so index 2 would have no counterpart
    // there.
    shorter->AddItem(Named("y"));
    shorter->SetEnabledIndexes({2});
    shorter->CopyFrom(outer);
    EXPECT_EQ(shorter->GetEnabledIndexes(), (std::set<uint64_t>{2}));
    EXPECT_EQ(shorterInner->GetEnabledIndexes(), (std::set<uint64_t>{3}));
    // Copying from no group must be tolerated.
    shorter->CopyFrom(nullptr);
}
