#pragma once
// One initialised plug-in library: the release function its init returned, the loaded file (empty
// for a built-in library) and its name. Destroying the record calls release, then unloads.

#include <memory>
#include <string>

#include "src/model/pluginitems/PluginRegistration.h"

class DynamicLoading;

class PluginLibrary {
public:
    PluginLibrary(std::shared_ptr<DynamicLoading> loader, std::string name);
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;
    ~PluginLibrary();

    PluginReleaseFunction release = nullptr;
    std::shared_ptr<DynamicLoading> loader;
    std::string name;
};
