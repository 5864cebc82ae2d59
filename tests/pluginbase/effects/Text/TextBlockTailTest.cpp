/*
 * Creates a text block and a video block from one TextResource for each of the categories 0, 1 and
 * 2, and checks which effects land in groups 1 and 5 of the block's first media attribute.
 */
#include <memory>

#include <gtest/gtest.h>

#include "Decoder/MediaAttribute.h"
#include "pluginbase/Attribute/BlockAttribute.h"
#include "pluginbase/effects/mask/MaskMainEffect.h"
#include "pluginbase/effects/shape/TextShapeEffect.h"
#include "pluginbase/effects/sticker/TextStickerEffect.h"
#include "text/plugin/TextResource.h"

namespace {

// Returns the groups by value, so they outlive the temporary block that the test passes in.
MediaAttribute::EffectGroups GroupsOf(const std::shared_ptr<BlockAttribute>& block) {
    if (!block || block->GetMediaAttributes().empty()) return {};
    return block->GetMediaAttributes()[0]->GetEffectGroups();
}

}  // namespace

TEST(TextBlockTailTest, TextBlocksCarryAMaskAndStickerVideoBlocksDoNot) {
    for (int category : {0, 1, 2}) {
        auto resource = std::make_shared<TextResource>();
        resource->SetItem("/nowhere", "item", "style.json", category);
        auto text = GroupsOf(resource->CreateTextBlock(TimeKey(5000.0), false));
        // Fatal, because the next line indexes the first element; a failure also skips the
        // remaining categories.
        ASSERT_EQ(text[5].size(), 1u) << category;
        auto mask = std::dynamic_pointer_cast<MaskMainEffect>(text[5][0]);
        ASSERT_TRUE(mask);
        EXPECT_EQ(mask->GetCtrlName(), "MaskControl");
        EXPECT_EQ(mask->GetResourceUuid(), "Mask");

        if (category == 1) {
            ASSERT_EQ(text[1].size(), 1u);
            EXPECT_TRUE(std::dynamic_pointer_cast<TextStickerEffect>(text[1][0]));
        }
        if (category == 2) {
            ASSERT_EQ(text[1].size(), 1u);
            EXPECT_TRUE(std::dynamic_pointer_cast<TextShapeEffect>(text[1][0]));
        }
        auto video = GroupsOf(resource->CreateVideoBlock(TimeKey(5000.0), false, false));
        // Category 0 keeps one effect in group 5 of its video block; 1 and 2 must have none there,
        // though their text blocks do.
        EXPECT_EQ(video[5].size(), category == 0 ? 1u : 0u) << category;
    }
}
