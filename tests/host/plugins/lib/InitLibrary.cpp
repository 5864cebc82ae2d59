// A tiny plug-in library for the folder-loading tests: its "initPlugin" registers one plug-in of
// type "testlib" named after the library, through the host table it is given.

#include "src/model/pluginitems/PluginRegistration.h"

namespace {

void* CreateObject(const PluginCreateInfo*) {
    return nullptr;
}

void Release() {}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* initPlugin(const PluginHostInterface* host) {
    if (host == nullptr || host->RegisterPlugin == nullptr) return nullptr;
    PluginRegistration info;
    info.type = "testlib";
    info.name = PM_TEST_PLUGIN_NAME;
    info.vendor = "tests";
    info.major = 1;
    info.minor = 0;
    info.create = CreateObject;
    host->RegisterPlugin(info.type, info.name, &info, host->host);
    return reinterpret_cast<void*>(&Release);
}
