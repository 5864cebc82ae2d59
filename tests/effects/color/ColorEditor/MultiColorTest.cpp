// The multi-colour effect's editor list: creation on demand, current index, erase, reorder, clone.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/effects/color/ColorEditor/ColorEditor.h"
#include "src/effects/color/ColorEditor/FixedCurves.h"
#include "src/effects/color/MultiColor/MultiColor.h"
#include "src/effects/color/MultiColor/MultiColorResource.h"

namespace {

// Loads the fixed curves before the effect exists. The loading happens once per process, so later
// calls from other tests cost nothing. The resource is static, so the effects made here share one.
// The cast gives null if the resource made some other kind of effect, which the first test asserts
// against.
std::shared_ptr<MultiColor> MakeMultiColor() {
    FixedCurves::LoadOnce(PM_TEST_BIN_DIR);
    static auto resource = std::make_shared<MultiColorResource>();
    return std::dynamic_pointer_cast<MultiColor>(resource->CreateEffect(nullptr));
}

// Adds an editor spanning 0 to 5000 at the end of the list: index -1 means append, so successive
// calls give the order a, b, c that the tests count on. A refused insert fails the test but still
// returns the editor.
std::shared_ptr<Effect> AddEditor(MultiColor& multi) {
    auto editor =
        std::make_shared<ColorEditor>(TimeKey(0.0), TimeKey(5000.0), MultiColor::SharedEditorResource(),
                                      static_cast<MediaAttribute*>(nullptr));
    EXPECT_TRUE(multi.InsertChildEffect(editor, -1));
    return editor;
}

}  // namespace

TEST(MultiColorTest, ChildrenAreCreatedOnlyWhenAskedFor) {
    const auto multi = MakeMultiColor();
    ASSERT_NE(multi, nullptr);
    EXPECT_TRUE(multi->GetSettings().empty());
    // Filtering comes before the children are asked for, to show that a render call creates no
    // editor either.
    EXPECT_FALSE(multi->filter(nullptr, nullptr, {}, nullptr));
    // The qualified call skips MultiColor's own version, which creates the first editor, and reads
    // the stored list as it is.
    EXPECT_TRUE(multi->Effect::GetChildEffects().empty());
    EXPECT_EQ(multi->GetCurrentEditor(), nullptr);
    // The index is 0 for an empty list too, so the null editor is what tells "none" from "first".
    EXPECT_EQ(multi->GetCurrentIndex(), 0);
    const auto children = multi->GetChildEffects();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<ColorEditor>(children[0]), nullptr);
    // A second request must find the editor made by the first and not add another.
    EXPECT_EQ(multi->GetChildEffects().size(), 1u);
    EXPECT_EQ(multi->GetCurrentEditor(), children[0]);
}

TEST(MultiColorTest, IndexClampingEraseAndReorder) {
    const auto multi = MakeMultiColor();
    const auto a = AddEditor(*multi);
    const auto b = AddEditor(*multi);
    const auto c = AddEditor(*multi);
    // With three editors the highest index is 2, so 5 is clamped to 2 and selects c.
    multi->SetCurrentIndex(5);
    EXPECT_EQ(multi->GetCurrentIndex(), 2);
    EXPECT_EQ(multi->GetCurrentEditor(), c);
    // Erasing the selected last editor leaves index 2 past the end, so the selection falls back to
    // b at index 1.
    EXPECT_TRUE(multi->EraseChildEffect(c));
    EXPECT_EQ(multi->GetCurrentEditor(), b);
    EXPECT_FALSE(multi->EraseChildEffect(c));

    const auto stranger =
        std::make_shared<ColorEditor>(TimeKey(0.0), TimeKey(5000.0), MultiColor::SharedEditorResource(),
                                      static_cast<MediaAttribute*>(nullptr));
    EXPECT_EQ(multi->IndexOfEditor(stranger), -1);
    // Selecting an editor that is not in the list changes nothing, where an index of -1 taken
    // literally would lose the selection.
    multi->SelectEditor(stranger);
    EXPECT_EQ(multi->GetCurrentEditor(), b);

    const auto d = AddEditor(*multi);
    multi->SelectEditor(a);
    // The selection follows the editor, not the position: a moves from index 0 in {a, b, d} to
    // index 2.
    EXPECT_TRUE(multi->SetChildOrder({d, b, a}));
    EXPECT_EQ(multi->GetCurrentIndex(), 2);
    EXPECT_EQ(multi->GetCurrentEditor(), a);
    // A new order must hold exactly the present children. A list that is too short and one of the
    // right length with a foreign editor are both refused, and the old order stays.
    EXPECT_FALSE(multi->SetChildOrder({d, b}));
    EXPECT_FALSE(multi->SetChildOrder({d, b, stranger}));
    EXPECT_EQ(multi->Effect::GetChildEffects(), (std::vector<std::shared_ptr<Effect>>{d, b, a}));

    EXPECT_TRUE(multi->EraseChildEffect(d));
    EXPECT_TRUE(multi->EraseChildEffect(b));
    EXPECT_TRUE(multi->EraseChildEffect(a));
    EXPECT_EQ(multi->GetCurrentIndex(), 0);
    EXPECT_EQ(multi->GetCurrentEditor(), nullptr);
}

TEST(MultiColorTest, CloneCopiesEditorsAndTheirSettings) {
    const auto multi = MakeMultiColor();
    const auto first = std::dynamic_pointer_cast<ColorEditor>(AddEditor(*multi));
    AddEditor(*multi);
    first->GetContrastSetting()->SetValue(TimeKey(0.0), ValueKey(25.0));
    // Index 1 is set so that the clone's index of 0 shows the selection is not copied.
    multi->SetCurrentIndex(1);
    const auto clone = std::dynamic_pointer_cast<MultiColor>(multi->Clone(static_cast<Effect*>(nullptr)));
    ASSERT_NE(clone, nullptr);
    const auto children = clone->Effect::GetChildEffects();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_NE(children[0], first);
    const auto copied = std::dynamic_pointer_cast<ColorEditor>(children[0]);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetContrastSetting()->GetValue(TimeKey(0.0)).value, 25.0);
    EXPECT_EQ(clone->GetCurrentIndex(), 0);
}

TEST(MultiColorTest, JsonKeepsEditorsInOrderWithTheirSettings) {
    const auto multi = MakeMultiColor();
    const auto first = std::dynamic_pointer_cast<ColorEditor>(AddEditor(*multi));
    const auto second = std::dynamic_pointer_cast<ColorEditor>(AddEditor(*multi));
    first->GetContrastSetting()->SetValue(TimeKey(0.0), ValueKey(25.0));
    second->GetTemperatureSetting()->SetValue(TimeKey(0.0), ValueKey(-40.0));
    second->GetBlendModeSetting()->SetValue(TimeKey(0.0), 2);
    rapidjson::Document document;
    // The value lives in the document's allocator, so the document must outlive it.
    const rapidjson::Value json = multi->Serialize(document);
    ASSERT_TRUE(json.IsObject());
    ASSERT_TRUE(json["children"].IsArray());
    EXPECT_EQ(json["children"].Size(), 2u);
    EXPECT_STREQ(json["children"][0]["Resource"].GetString(), "ColorEditor");

    // Read back outside a block: the editors are rebuilt with the effect's own times.
    const auto read = MakeMultiColor();
    ASSERT_TRUE(read->Unserialize(json));
    const auto children = read->Effect::GetChildEffects();
    ASSERT_EQ(children.size(), 2u);
    const auto a = std::dynamic_pointer_cast<ColorEditor>(children[0]);
    const auto b = std::dynamic_pointer_cast<ColorEditor>(children[1]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetContrastSetting()->GetValue(TimeKey(0.0)).value, 25.0);
    EXPECT_TRUE(a->GetTemperatureSetting()->IsDefault());
    EXPECT_EQ(b->GetTemperatureSetting()->GetValue(TimeKey(0.0)).value, -40.0);
    EXPECT_EQ(b->GetBlendModeSetting()->GetValue(TimeKey(0.0)), 2);

    // A child of an unknown resource is skipped.
    rapidjson::Document other;
    // The deep copy has its own allocator, so renaming the resource below leaves the first JSON as
    // it was.
    other.CopyFrom(json, other.GetAllocator());
    other["children"][0]["Resource"].SetString("NotAnEditor");
    const auto partial = MakeMultiColor();
    // The read still succeeds with one of the two children skipped.
    ASSERT_TRUE(partial->Unserialize(other));
    EXPECT_EQ(partial->Effect::GetChildEffects().size(), 1u);
}
