/*
 * Holds the folder, name, style file and category of one text style item and builds timeline
 * blocks from them. Both block factories go through CreateBlock, where the category picks the main
 * effect and the kind of block picks the attribute that wraps it. SetItem has to run first for the
 * block to reflect an item.
 */
#include "src/effects/titles/plugin/TextResource.h"

#include "src/model/effectmodel/TextAttribute.h"
#include "src/model/effectmodel/VideoAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/BlockDuration.h"
#include "src/effects/titles/TextMain/TextMainEffect.h"
#include "src/effects/mask/MaskMainRes.h"
#include "src/effects/titles/shape/TextShapeEffect.h"
#include "src/effects/titles/sticker/TextStickerEffect.h"
#include "src/effects/titles/plugin/TextFileNames.h"

TextResource::TextResource() {
    SetDuration(TimeKey(5000.0));
}
TextResource::~TextResource() = default;

// Only records the path; no file is opened, so this cannot report a missing one.
bool TextResource::Load(const std::string& path) {
    SetPath(path);
    return true;
}

std::shared_ptr<Effect> TextResource::CreateEffect(std::shared_ptr<BlockDuration>) {
    return nullptr;
}

void TextResource::SetItem(const std::string& itemFolder, const std::string& name,
                           const std::string& styleFile, int kind) {
    // The folder must be set first, as the style path is built from it. "/a" with "b.json" gives
    // "/a/b.json", while a refused name leaves "/a/".
    folder = itemFolder;
    itemName = name;
    // A style file name with folder parts was refused when the item was read; keep it out here too.
    styleFilePath = folder + "/" + (IsPlainFileName(styleFile) ? styleFile : std::string());
    category = kind;
}

std::shared_ptr<BlockAttribute> TextResource::CreateBlock(bool textBlock) {
    // Effects and attributes share ownership of this resource, so it must itself be held by a
    // shared pointer.
    auto self = std::static_pointer_cast<TextResource>(shared_from_this());
    auto duration = BlockDuration::Create(GetDefaultDuration(), false, nullptr);
    // Stays empty for a category other than 0, 1 or 2; the block is then made without a main
    // effect.
    MediaAttribute::EffectList mains;
    if (category == 0)
        mains.push_back(std::make_shared<TextMainEffect>(self, nullptr, duration->GetPlayDuration()));
    else if (category == 1)
        mains.push_back(std::make_shared<TextStickerEffect>(self, nullptr, duration->GetPlayDuration()));
    else if (category == 2)
        mains.push_back(std::make_shared<TextShapeEffect>(self, nullptr, duration->GetPlayDuration()));
    // Tails: every text block carries a mask; a video block only for the text category. The
    // blender tail joins after the mask once it exists.
    MediaAttribute::EffectList tails;
    if (textBlock || category == 0) {
        auto maskResource = std::make_shared<MaskMainRes>();
        if (auto mask = maskResource->CreateEffect(duration)) tails.push_back(mask);
    }
    // The main effect goes into group 1 and the mask into group 5; groups 0 and 3 start empty.
    MediaAttribute::EffectGroups groups{{0, {}}, {1, mains}, {3, {}}, {5, tails}};
    std::shared_ptr<MediaAttribute> attribute;
    if (textBlock)
        attribute = std::make_shared<TextAttribute>(self, nullptr, groups, nullptr);
    else
        attribute = std::make_shared<VideoAttribute>(self, nullptr, groups, nullptr);
    return BlockAttribute::CreateWithDuration(nullptr, GetDefaultDuration(), false, {attribute});
}

// The requested duration and flags are ignored: the block gets the resource's default duration.
std::shared_ptr<BlockAttribute> TextResource::CreateVideoBlock(const TimeKey&, bool, bool) {
    return CreateBlock(false);
}
std::shared_ptr<BlockAttribute> TextResource::CreateTextBlock(const TimeKey&, bool) {
    return CreateBlock(true);
}
