#pragma once
// What the application asks the built-in effect registry. Slot order is fixed.

#include <functional>
#include <string>

class IEffectPlugin;

class BuildInEffectPluginManagerInterface {
public:
    virtual ~BuildInEffectPluginManagerInterface() = default;
    virtual void ForEach(
        const std::function<void(const std::string& name, IEffectPlugin* plugin)>& visit) = 0;
    virtual IEffectPlugin* Find(const std::string& name) = 0;
};
