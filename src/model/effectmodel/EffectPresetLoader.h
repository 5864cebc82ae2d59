#pragma once
// The preset loader of one effect kind in one media attribute: every item it reads is an
// EffectPreset. The process keeps one per key in a registry whose entries live until exit.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "src/model/effectmodel/AttributePresetLoader.h"

class EffectPresetLoader : public AttributePresetLoader {
public:
    using AttributePresetLoader::AttributePresetLoader;
    ~EffectPresetLoader() override;

    std::shared_ptr<PluginItem> NewItem() override;
};

// Loaders by key ("<attribute id>/<resource uuid>").
struct EffectPresetLoaderRegistry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<EffectPresetLoader>> loaders;
};

EffectPresetLoaderRegistry& GetEffectPresetLoaderRegistry();
// The loader registered under exactly `key`, or null.
std::shared_ptr<EffectPresetLoader> FindEffectPresetLoader(EffectPresetLoaderRegistry& registry,
                                                           const std::string& key);
// Stores the loader unless the key is taken (the first stays). A key whose two parts are not plain
// file names, or a null loader, is refused: false.
bool RegisterEffectPresetLoader(EffectPresetLoaderRegistry& registry, const std::string& key,
                                std::shared_ptr<EffectPresetLoader> loader);
// Whether `key` is "<plain name>/<plain name>": the parts become folder names.
bool IsValidEffectPresetKey(const std::string& key);
