/*
 * Checks which effects TextResource puts into the blocks it creates, and how a block's mask loads
 * its layers from JSON. GroupsOf() fetches the effect groups of a block, and both tests look for
 * the mask in group 5. JsonLayerRes and JsonLayer supply a minimal layer type, which must be added
 * to the mask before the JSON that names it is read.
 */
#include <memory>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "src/model/effectmodel/MediaAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute.h"
#include "src/effects/mask/MaskChildEffect.h"
#include "src/effects/mask/MaskChildRes.h"
#include "src/effects/mask/MaskMainEffect.h"
#include "src/effects/titles/shape/TextShapeEffect.h"
#include "src/effects/titles/sticker/TextStickerEffect.h"
#include "src/effects/titles/plugin/TextResource.h"

namespace {

// Looks only at the first media attribute. A null block, or one without attributes, gives
// default-constructed groups.
MediaAttribute::EffectGroups GroupsOf(const std::shared_ptr<BlockAttribute>& block) {
    if (!block || block->GetMediaAttributes().empty()) return {};
    return block->GetMediaAttributes()[0]->GetEffectGroups();
}

}  // namespace

// Text blocks carry one mask in every category. Category 1 adds a sticker and category 2 a shape,
// both in group 1.
TEST(TextBlockTailTest, TextBlocksCarryAMaskAndStickerVideoBlocksDoNot) {
    for (int category : {0, 1, 2}) {
        auto resource = std::make_shared<TextResource>();
        resource->SetItem("/nowhere", "item", "style.json", category);
        auto text = GroupsOf(resource->CreateTextBlock(TimeKey(5000.0), false));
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
        // The same resource now makes a video block, where only category 0 has an entry in group
        // 5.
        auto video = GroupsOf(resource->CreateVideoBlock(TimeKey(5000.0), false, false));
        EXPECT_EQ(video[5].size(), category == 0 ? 1u : 0u) << category;
    }
}

namespace {

class JsonLayer : public MaskChildEffect {
public:
    using MaskChildEffect::MaskChildEffect;
    // The copy shares the resource and takes the new parent; nothing else is carried over.
    std::shared_ptr<Effect> Clone(Effect* parent) override {
        return std::make_shared<JsonLayer>(GetResource(), parent);
    }
};

class JsonLayerRes : public MaskChildRes {
public:
    JsonLayerRes() : MaskChildRes("json_layer") {
        SetType(kResourceEffect);
        SetUuid("json_layer");
    }
    std::shared_ptr<Effect> CreateEffect(std::shared_ptr<BlockDuration>) override {
        // shared_from_this() needs the resource to be owned by a shared_ptr already, which is why
        // the test creates it with make_shared.
        return std::make_shared<JsonLayer>(shared_from_this(), nullptr);
    }
};

}  // namespace

TEST(TextBlockTailTest, JsonReadOfABlockMaskWithLayersSelectsTheFirst) {
    auto resource = std::make_shared<TextResource>();
    resource->SetItem("/nowhere", "item", "style.json", 0);
    auto block = resource->CreateTextBlock(TimeKey(5000.0), false);
    auto groups = GroupsOf(block);
    ASSERT_EQ(groups[5].size(), 1u);
    auto mask = std::dynamic_pointer_cast<MaskMainEffect>(groups[5][0]);
    ASSERT_TRUE(mask);
    mask->AddChildResource(std::make_shared<JsonLayerRes>());

    rapidjson::Document document;
    // Both entries name the same resource, so one registered resource must yield two separate
    // layers. Index 0 is then expected as the selection, not the layer read last.
    document.Parse(R"({"settings":{},"children":[{"Resource":"json_layer","Effect":{}},
                                                 {"Resource":"json_layer","Effect":{}}]})");
    ASSERT_FALSE(document.HasParseError());
    ASSERT_TRUE(mask->Unserialize(document));
    ASSERT_EQ(mask->GetChildEffects().size(), 2u);
    EXPECT_EQ(mask->GetSelectedIndex(), 0);
    EXPECT_TRUE(mask->GetSelectedMask());
}
