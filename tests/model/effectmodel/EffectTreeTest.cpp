/*
 * Exercises an effect tree: how effects get numbers and ids, how children and masks join a parent,
 * how settings are looked up, and how an effect finds the attribute and block above it. Most tests
 * start from Tree, whose root allows childResource but not foreignResource. Make gives detached
 * effects that InsertChildEffect or SetMaskEffect then attaches, while CreateChildEffect makes and
 * attaches in one call and needs the root to sit in an attribute inside a living block. A child's
 * number and id are fixed the first time it is numbered, so the order of numbering and inserting
 * matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/model/effectmodel/VideoAttribute.h"
#include "EffectTestSupport.h"
#include "src/model/effectmodel/Attribute/AIEnable.h"

using namespace effecttest;

namespace {

// childResource lists itself among its children so that a grandchild can be inserted below a
// child. The children are set before the root is made because an effect takes its allowed
// resources from its resource when it is made.
struct Tree {
    std::shared_ptr<TestEffectResource> parentResource = std::make_shared<TestEffectResource>("uuid");
    std::shared_ptr<TestEffectResource> childResource = std::make_shared<TestEffectResource>("child");
    std::shared_ptr<TestEffectResource> foreignResource = std::make_shared<TestEffectResource>("foreign");
    std::shared_ptr<TestEffect> root;

    Tree() {
        parentResource->children = {childResource};
        childResource->children = {childResource};
        root = parentResource->Make();
    }
    // A resource that allows itself as a child holds itself; the loop is cut so the resource goes.
    ~Tree() { childResource->children.clear(); }
    // A copy would share childResource, and whichever copy died first would clear the children
    // under the other.
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
};

}  // namespace

// An id is the resource uuid followed by the numbers from the topmost ancestor down to the effect
// itself. An unnumbered ancestor counts as 0, and an unnumbered effect without a parent shows the
// bare uuid.
TEST(EffectIdTest, IdsFollowNumbersOfTheEffectAndItsAncestors) {
    Tree tree;
    // Unnumbered: the resource uuid is the identity.
    EXPECT_EQ(tree.root->GetId(), "uuid");
    EXPECT_EQ(tree.root->GetChildIndex(), 0u);

    // A child numbered 3 of an unnumbered parent, and its child numbered 1.
    std::vector<std::shared_ptr<TestEffect>> kids;
    // Index -1 appends, so the three children get the numbers 1, 2 and 3 in turn.
    for (int i = 0; i < 3; ++i) {
        kids.push_back(tree.childResource->Make());
        ASSERT_TRUE(tree.root->InsertChildEffect(kids.back(), -1));
    }
    auto grandchild = tree.childResource->Make();
    ASSERT_TRUE(kids[2]->InsertChildEffect(grandchild, -1));

    struct Case {
        std::shared_ptr<Effect> effect;
        std::string id;
    };
    // For the grandchild the parts are uuid "child", then 0 for the unnumbered root, 3 for kids[2]
    // and 1 for itself, giving child_0_3_1.
    const Case cases[] = {
        {kids[0], "child_0_1"},
        {kids[2], "child_0_3"},
        {grandchild, "child_0_3_1"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.effect->GetId(), c.id);
    EXPECT_EQ(kids[2]->GetParent(), tree.root);

    // A top-level effect numbered by its media attribute.
    auto topLevel = tree.parentResource->Make();
    // With no parent there is no ancestor part, so the id is uuid_2 and not uuid_0_2.
    topLevel->AssignChildIndex(2);
    EXPECT_EQ(topLevel->GetId(), "uuid_2");
    // The first number stays.
    topLevel->AssignChildIndex(7);
    EXPECT_EQ(topLevel->GetId(), "uuid_2");
}

TEST(EffectChildrenTest, InsertionRules) {
    Tree tree;
    auto a = tree.childResource->Make();
    auto b = tree.childResource->Make();
    auto c = tree.childResource->Make();
    ASSERT_TRUE(tree.root->InsertChildEffect(a, -1));
    ASSERT_TRUE(tree.root->InsertChildEffect(b, 1));  // index == count appends
    ASSERT_TRUE(tree.root->InsertChildEffect(c, 0));  // prepends
    EXPECT_EQ(tree.root->GetChildEffects(), (std::vector<std::shared_ptr<Effect>>{c, a, b}));
    // The number follows the order of insertion, not the position: c stands first in the list but
    // was inserted third.
    EXPECT_EQ(c->GetChildIndex(), 3u);

    // A resource that is not registered is refused and changes nothing.
    auto foreign = tree.foreignResource->Make();
    EXPECT_FALSE(tree.root->InsertChildEffect(foreign, -1));
    EXPECT_EQ(tree.root->GetChildEffects().size(), 3u);
    EXPECT_EQ(foreign->GetChildIndex(), 0u);
    EXPECT_EQ(foreign->GetParent(), nullptr);

    // A child that already has a number keeps it and its id.
    auto numbered = tree.childResource->Make();
    numbered->AssignChildIndex(9);
    // The id is taken while the effect has no parent. A child first numbered under this root would
    // carry the root's 0 in its id; this one must not gain it on insertion, or whatever refers to
    // it by id would lose it.
    const std::string idBefore = numbered->GetId();
    ASSERT_TRUE(tree.root->InsertChildEffect(numbered, -1));
    EXPECT_EQ(numbered->GetChildIndex(), 9u);
    EXPECT_EQ(numbered->GetId(), idBefore);
}

TEST(EffectChildrenTest, NumbersAreNotReusedWhileAHigherOneExists) {
    Tree tree;
    auto a = tree.childResource->Make();
    auto b = tree.childResource->Make();
    tree.root->InsertChildEffect(a, -1);
    tree.root->InsertChildEffect(b, -1);
    ASSERT_TRUE(tree.root->EraseChildEffect(a));
    EXPECT_FALSE(tree.root->EraseChildEffect(a));
    auto c = tree.childResource->Make();
    tree.root->InsertChildEffect(c, -1);
    // After a is erased only b, numbered 2, remains. Counting the children and adding one would
    // give 2 again and two children with the same id, so c must get 3.
    EXPECT_EQ(c->GetChildIndex(), 3u);
    EXPECT_EQ(c->GetId(), "child_0_3");
}

// An order is taken whole or not at all: each refused list must leave the children exactly as they
// were.
TEST(EffectChildrenTest, OrderMustBeAPermutationOfTheChildren) {
    Tree tree;
    auto a = tree.childResource->Make();
    auto b = tree.childResource->Make();
    auto c = tree.childResource->Make();
    for (auto& e : {a, b, c}) tree.root->InsertChildEffect(e, -1);
    using List = std::vector<std::shared_ptr<Effect>>;
    const List original{a, b, c};
    auto stranger = tree.childResource->Make();
    // The last two lists have the right length, so comparing sizes is not enough. In {a, a, b}
    // each entry is even a real child, and only a check for repeats notices that c is gone.
    const List refused[] = {
        {a, b},            // one missing
        {a, b, c, c},      // one extra
        {a, b, stranger},  // a foreign effect
        {a, a, b},         // a repeat that would drop c
    };
    for (const auto& order : refused) {
        EXPECT_FALSE(tree.root->ApplyChildEffectOrder(order));
        EXPECT_EQ(tree.root->GetChildEffects(), original);
    }
    EXPECT_TRUE(tree.root->ApplyChildEffectOrder({c, a, b}));
    EXPECT_EQ(tree.root->GetChildEffects(), (List{c, a, b}));
}

TEST(EffectChildrenTest, CreatingAChildNeedsABlock) {
    Tree tree;
    // The resource is an allowed one, yet without a block nothing is created and HasChildResources
    // also answers false. InsertChildEffect has no such need, as the other tests show.
    EXPECT_EQ(tree.root->CreateChildEffect(tree.childResource, -1), nullptr);
    EXPECT_FALSE(tree.root->HasChildResources());

    auto attribute =
        std::make_shared<VideoAttribute>(nullptr, nullptr, MediaAttribute::EffectList{tree.root}, nullptr);
    // The block is kept in a local because the links up to it do not keep it alive. Its attribute
    // list is what ties the root to a block.
    auto block = std::make_shared<TestBlock>(BlockAttribute::AttributeList{attribute});
    EXPECT_TRUE(tree.root->HasChildResources());
    auto child = tree.root->CreateChildEffect(tree.childResource, -1);
    ASSERT_NE(child, nullptr);
    // The root is now numbered 1 by its attribute, so the child's id has 1 where a detached root
    // would give 0.
    EXPECT_EQ(child->GetId(), "child_1_1");
    EXPECT_EQ(child->GetMediaAttribute(), attribute);
    EXPECT_EQ(child->GetBlockAttribute(), block);
    EXPECT_EQ(tree.root->CreateChildEffect(tree.foreignResource, -1), nullptr);
}

// A mask is numbered like a first child, so its id has the same form as that of child number 1.
// Passing null removes the mask and counts as success.
TEST(EffectMaskTest, MaskGetsParentAndNumberOne) {
    Tree tree;
    auto mask = tree.childResource->Make();
    EXPECT_TRUE(tree.root->SetMaskEffect(mask));
    EXPECT_EQ(tree.root->GetMaskEffect(), mask);
    EXPECT_EQ(mask->GetParent(), tree.root);
    EXPECT_EQ(mask->GetId(), "child_0_1");
    EXPECT_TRUE(tree.root->SetMaskEffect(nullptr));
    EXPECT_EQ(tree.root->GetMaskEffect(), nullptr);
}

TEST(EffectSettingsTest, EnableSwitchAndSettingAccess) {
    auto withSwitch = std::make_shared<TestEffectResource>("on")->Make();
    EXPECT_TRUE(withSwitch->IsSettingOn(TimeKey(0.0)));
    // The return value tells whether the switch changed, not whether it is on: true to false
    // succeeds, and false to false again returns false.
    EXPECT_TRUE(withSwitch->SetSettingOn(false, TimeKey(0.0)));
    EXPECT_FALSE(withSwitch->IsSettingOn(TimeKey(0.0)));
    EXPECT_FALSE(withSwitch->SetSettingOn(false, TimeKey(0.0)));  // unchanged

    // The second option is withEnable, so this effect has no switch. It then reads as always on
    // and cannot be switched.
    auto resource = std::make_shared<TestEffectResource>("plain", EffectOptions{false, false, false});
    auto without = resource->Make();
    EXPECT_EQ(without->GetEnableSetting(), nullptr);
    EXPECT_TRUE(without->IsSettingOn(TimeKey(0.0)));
    EXPECT_FALSE(without->SetSettingOn(true, TimeKey(0.0)));

    // An AIEnable switch counts too.
    auto ai = std::make_shared<EffectSetting<AIEnable>>(1, TimeKey(10.0), AIEnable(true, 3));
    ai->SetInfo("ai", "", "");
    ai->SetEffectEnableSetting(true);
    without->AddSetting(ai);
    EXPECT_EQ(without->GetEnableSetting(), ai);
    EXPECT_TRUE(without->SetSettingOn(false, TimeKey(0.0)));
    EXPECT_FALSE(without->IsSettingOn(TimeKey(0.0)));
    // Switching off changes only the enabled part of the value; the model type 3 must survive.
    EXPECT_EQ(ai->GetValue(TimeKey(0.0)).ai_model_type, 3);

    EXPECT_EQ(without->GetSetting<int>(without->levelIndex), without->Level());
    // A typed lookup with the wrong type gives null instead of a miscast setting, and an index
    // past the end gives null too.
    EXPECT_EQ(without->GetSetting<float>(without->levelIndex), nullptr);  // another type
    EXPECT_EQ(without->FindSetting("amount"), without->GetSettingAt(without->amountIndex));
    EXPECT_EQ(without->FindSetting("missing"), nullptr);
    EXPECT_EQ(without->GetSettingAt(200), nullptr);
}

// AddSetting returns an eight-bit index. The 257th setting has position 256, which wraps to 0, so
// the returned index no longer tells it from the first setting.
TEST(EffectSettingsTest, SettingIndexWrapsAtEightBits) {
    auto resource = std::make_shared<TestEffectResource>("many", EffectOptions{false, false, false});
    auto effect = resource->Make();
    uint8_t last = 0;
    while (effect->GetSettings().size() < 257) {
        last = effect->AddSetting(std::make_shared<EffectSetting<int>>(0, TimeKey(1.0), 0));
    }
    EXPECT_EQ(last, 0);
}

// Adding the same object twice keeps one entry, but a second resource with an equal uuid is a
// separate entry.
TEST(EffectSettingsTest, ChildResourcesAreKeptByObject) {
    auto effect = std::make_shared<TestEffectResource>("x")->Make();
    auto r = std::make_shared<TestEffectResource>("same");
    effect->AddChildResource(r);
    effect->AddChildResource(r);
    EXPECT_EQ(effect->GetChildResources().size(), 1u);
    effect->AddChildResource(std::make_shared<TestEffectResource>("same"));
    EXPECT_EQ(effect->GetChildResources().size(), 2u);
}

TEST(EffectLinksTest, OwnerIsSetOnlyOnAFreeEffect) {
    Tree tree;
    auto child = tree.childResource->Make();
    tree.root->InsertChildEffect(child, -1);
    auto attribute =
        std::make_shared<VideoAttribute>(nullptr, nullptr, MediaAttribute::EffectList{}, nullptr);
    child->SetOwner(attribute.get());
    // Still reached through its parent, which has no media attribute.
    EXPECT_EQ(child->GetMediaAttribute(), nullptr);
    EXPECT_EQ(child->GetEventManager(), nullptr);
    EXPECT_EQ(child->GetBlockDuration(), nullptr);

    EXPECT_EQ(tree.root->GetHookValue(), 0);
    EXPECT_FALSE(tree.root->HookCheck());
    // Starts as true so that the false below proves the call wrote to it.
    bool handled = true;
    EXPECT_EQ(tree.root->GetHookText(nullptr, handled), "");
    EXPECT_FALSE(handled);
    // The child inserted above does have the id child_0_1, yet the answer is false: TestEffect
    // overrides none of these calls, so its base classes answer.
    EXPECT_FALSE(tree.root->QueryChildById("child_0_1", nullptr));
    EXPECT_EQ(tree.root->GetCtrlName(), "");
    EXPECT_EQ(tree.root->CreateCtrl("x"), nullptr);
    EXPECT_TRUE(tree.root->IsBlockEffect());
}

// Panels, presets and commands may keep an effect or attribute longer than what holds it: its link
// back then reads empty instead of reaching freed memory.
TEST(EffectLinksTest, LinksBackEndWithTheirHolders) {
    Tree tree;
    auto attribute =
        std::make_shared<VideoAttribute>(nullptr, nullptr, MediaAttribute::EffectList{tree.root}, nullptr);
    auto block = std::make_shared<TestBlock>(BlockAttribute::AttributeList{attribute});
    auto child = tree.root->CreateChildEffect(tree.childResource, -1);
    ASSERT_NE(child, nullptr);
    auto mask = tree.childResource->Make();
    ASSERT_TRUE(tree.root->SetMaskEffect(mask));

    // The holders are released from the outside in. The attribute is still held here, so only the
    // link to the block ends, and creating a child is refused again as it was before there was a
    // block.
    block.reset();
    EXPECT_EQ(attribute->GetBlockAttribute(), nullptr);
    EXPECT_EQ(tree.root->GetBlockDuration(), nullptr);
    EXPECT_EQ(tree.root->CreateChildEffect(tree.childResource, -1), nullptr);

    attribute.reset();
    EXPECT_EQ(tree.root->GetMediaAttribute(), nullptr);
    EXPECT_EQ(child->GetMediaAttribute(), nullptr);

    // The attribute, which also held the root in its effect list, is already gone, so this drops
    // the last reference. The child and mask live on through their own locals.
    tree.root.reset();
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(mask->GetParent(), nullptr);
    EXPECT_EQ(child->GetMediaAttribute(), nullptr);
}
