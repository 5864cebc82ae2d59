/*
 * Keeps the process-wide table of preset loaders, guarded by the mutex stored beside the map.
 * Registration checks the key before taking the lock, and the first loader stored under a key
 * stays. Lookups hand out shared ownership, so a loader is used after the lock has been released.
 */
#include "src/model/effectmodel/EffectPresetLoader.h"

#include "src/model/effectmodel/Attribute/EffectPreset.h"
#include "src/foundation/utils/Logging.h"

EffectPresetLoader::~EffectPresetLoader() = default;

std::shared_ptr<PluginItem> EffectPresetLoader::NewItem() {
    return std::make_shared<EffectPreset>();
}

EffectPresetLoaderRegistry& GetEffectPresetLoaderRegistry() {
    static EffectPresetLoaderRegistry registry;
    return registry;
}

std::shared_ptr<EffectPresetLoader> FindEffectPresetLoader(EffectPresetLoaderRegistry& registry,
                                                           const std::string& key) {
    std::lock_guard<std::mutex> guard(registry.mutex);
    // Uses find because operator[] would insert an empty loader for an unknown key and so block
    // its later registration.
    auto found = registry.loaders.find(key);
    return found == registry.loaders.end() ? nullptr : found->second;
}

bool IsValidEffectPresetKey(const std::string& key) {
    // Splits at the first slash: for "a/b/c" the parts tested are "a" and "b/c".
    size_t slash = key.find('/');
    if (slash == std::string::npos) return false;
    return PluginItemLoader::IsPlainFileName(key.substr(0, slash)) &&
           PluginItemLoader::IsPlainFileName(key.substr(slash + 1));
}

bool RegisterEffectPresetLoader(EffectPresetLoaderRegistry& registry, const std::string& key,
                                std::shared_ptr<EffectPresetLoader> loader) {
    if (!loader || !IsValidEffectPresetKey(key)) {
        LOG_INFO("effect preset loader not registered for key: %s", key.c_str());
        return false;
    }
    std::lock_guard<std::mutex> guard(registry.mutex);
    // A taken key also gives false, but without the log line above.
    return registry.loaders.emplace(key, std::move(loader)).second;
}
