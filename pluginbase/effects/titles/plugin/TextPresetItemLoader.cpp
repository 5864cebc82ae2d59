/*
 * Makes this loader's new items TextPresetItem objects, a fresh one for each call.
 */
#include "text/plugin/TextPresetItemLoader.h"

#include "text/plugin/TextPresetItem.h"

TextPresetItemLoader::~TextPresetItemLoader() = default;
std::shared_ptr<PluginItem> TextPresetItemLoader::NewItem() {
    return std::make_shared<TextPresetItem>();
}
