#pragma once
// The built-in effect registry: effect plug-in objects by registered name (the first object of a
// name wins) and in registration order. It owns the objects and destroys them with itself.

#include <map>
#include <string>
#include <vector>

#include "src/host/plugins/BuildInEffectPluginManagerInterface.h"

class BuildInEffectManager : public BuildInEffectPluginManagerInterface {
public:
    BuildInEffectManager();
    BuildInEffectManager(const BuildInEffectManager&) = delete;
    BuildInEffectManager& operator=(const BuildInEffectManager&) = delete;
    ~BuildInEffectManager() override;

    // Calls `visit` for every registration in order; an empty function does nothing.
    void ForEach(const std::function<void(const std::string& name, IEffectPlugin* plugin)>& visit) override;
    // The object registered under the name, or null.
    IEffectPlugin* Find(const std::string& name) override;
    // Takes ownership of the object.
    void Add(const std::string& name, IEffectPlugin* plugin);

private:
    struct Registration {
        std::string name;
        IEffectPlugin* plugin = nullptr;
    };
    std::map<std::string, IEffectPlugin*> byName;
    std::vector<Registration> registrations;
};
