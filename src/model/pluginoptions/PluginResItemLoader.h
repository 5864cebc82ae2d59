#pragma once
// Loader of resource items: the base reading plus the localised "description" and the option
// descriptors of "options" (an element that names no known kind is left out).

#include <vector>

#include "src/model/pluginitems/PluginItemLoader.h"

class PluginOptions;

class PluginResItemLoader : public PluginItemLoader {
public:
    using PluginItemLoader::PluginItemLoader;
    ~PluginResItemLoader() override;

    std::shared_ptr<PluginItem> CreateItem(const rapidjson::Value& json) override;
    std::shared_ptr<PluginItem> NewItem() override;

    // The option kind code of a type name (ignoring case); kNoOptionType for an unknown name.
    virtual int GetOptionType(const std::string& typeName);

    // A new descriptor of the kind of `code` with its creation values; null for a code without a
    // kind here.
    virtual std::shared_ptr<PluginOptions> NewOption(int code);
    virtual std::vector<std::shared_ptr<PluginOptions>> ParseOptions(const rapidjson::Value& array);
    // One descriptor from an option object; null when it names no known kind.
    virtual std::shared_ptr<PluginOptions> ParseOption(const rapidjson::Value& object);

    static constexpr int kNoOptionType = 1008611;
};
