#pragma once
// One registered plug-in: what its registration said, and every object its create function made.
// The objects are kept by pointer only; their users free them.

#include <memory>
#include <set>
#include <string>

#include "src/model/pluginitems/PluginRegistration.h"
#include "src/foundation/utils/VersionOperations.h"

class PluginManager;

class Plugin {
public:
    Plugin(const PluginRegistration& registration);
    ~Plugin();

    // A new object made by the create function with {text, the process's host table}, or null when
    // it made none. Throws PluginManagerException without a create function.
    void* Create(const std::string& text, const std::shared_ptr<PluginManager>& manager);

    std::string type;
    std::string name;
    std::string vendor;
    Version version;
    PluginRegistration::CreateFunction create = nullptr;
    PluginRegistration::DestroyFunction destroy = nullptr;
    std::set<void*> created;
};
