/*
 * Keeps effect objects in a map for lookup by name and in a list for visiting and deletion. Add
 * fills both. An object added under a name already taken is missing from the map, so the
 * destructor works from the list to reach it too.
 */
#include "src/host/plugins/BuildInEffectManager.h"

#include <set>

#include "src/base/text/IEffectPlugin.h"

BuildInEffectManager::BuildInEffectManager() = default;

BuildInEffectManager::~BuildInEffectManager() {
    // An object registered twice is destroyed once.
    std::set<IEffectPlugin*> destroyed;
    for (Registration& registration : registrations) {
        if (destroyed.insert(registration.plugin).second) delete registration.plugin;
    }
    registrations.clear();
    byName.clear();
}

void BuildInEffectManager::ForEach(
    const std::function<void(const std::string& name, IEffectPlugin* plugin)>& visit) {
    if (!visit) return;
    for (const Registration& registration : registrations) visit(registration.name, registration.plugin);
}

IEffectPlugin* BuildInEffectManager::Find(const std::string& name) {
    auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second;
}

void BuildInEffectManager::Add(const std::string& name, IEffectPlugin* plugin) {
    // emplace leaves an existing entry alone, so Find keeps answering with the earlier object.
    byName.emplace(name, plugin);
    registrations.push_back({name, plugin});
}
