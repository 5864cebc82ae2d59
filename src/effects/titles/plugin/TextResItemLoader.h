#pragma once
// Reads text style items: the resource item keys, then "style_file" (a plain file name), "donghua"
// and "category" ("text", "sticker" or "shape", any case; another word drops the item).

#include "src/model/pluginoptions/PluginResItemLoader.h"

class TextResItemLoader : public PluginResItemLoader {
public:
    using PluginResItemLoader::PluginResItemLoader;
    ~TextResItemLoader() override;

    std::shared_ptr<PluginItem> CreateItem(const rapidjson::Value& json) override;
    std::shared_ptr<PluginItem> NewItem() override;
};
