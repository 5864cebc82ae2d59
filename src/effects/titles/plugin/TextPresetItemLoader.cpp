/*
 * Has the inherited loader work on TextPresetItem objects, whose overrides parse the preset
 * members.
 */
#include "src/effects/titles/plugin/TextPresetItemLoader.h"

#include "src/effects/titles/plugin/TextPresetItem.h"

TextPresetItemLoader::~TextPresetItemLoader() = default;
std::shared_ptr<PluginItem> TextPresetItemLoader::NewItem() {
    return std::make_shared<TextPresetItem>();
}
