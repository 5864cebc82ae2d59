#pragma once
// Loads text presets from the "textpresets" folders.

#include "src/model/pluginitems/PluginItemLoader.h"

class TextPresetItemLoader : public PluginItemLoader {
public:
    using PluginItemLoader::PluginItemLoader;
    ~TextPresetItemLoader() override;
    std::shared_ptr<PluginItem> NewItem() override;
};
