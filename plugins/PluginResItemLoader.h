#pragma once
// Loader of resource items: the base reading plus the localised "description".

#include "plugins/PluginItemLoader.h"

class PluginResItemLoader : public PluginItemLoader {
public:
    using PluginItemLoader::PluginItemLoader;
    ~PluginResItemLoader() override;

    std::shared_ptr<PluginItem> CreateItem(const rapidjson::Value& json) override;
    std::shared_ptr<PluginItem> NewItem() override;

    // The option kind code of a type name (ignoring case); kNoOptionType for an unknown name.
    virtual int GetOptionType(const std::string& typeName);

    static constexpr int kNoOptionType = 1008611;
};
