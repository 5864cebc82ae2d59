#include "src/host/plugins/Plugin.h"

#include "src/host/plugins/PluginManager.h"
#include "src/host/plugins/PluginManagerException.h"

namespace {

std::string Text(const char* text) {
    return text ? std::string(text) : std::string();
}

}  // namespace

Plugin::Plugin(const PluginRegistration& registration)
    : type(Text(registration.type)),
      name(Text(registration.name)),
      vendor(Text(registration.vendor)),
      create(registration.create),
      destroy(registration.destroy) {
    // Set part by part: the registration checked the numbers, and Version's own constructor
    // refuses a 0.x major part that plug-ins may use.
    version.major = registration.major;
    version.minor = registration.minor;
}

Plugin::~Plugin() = default;

void* Plugin::Create(const std::string& text, const std::shared_ptr<PluginManager>& manager) {
    if (create == nullptr) {
        throw PluginManagerException("unable to create plug-in object", "Plugin::Create", "PluginManager",
                                     __LINE__);
    }
    PluginCreateInfo info;
    info.name = text.c_str();
    info.host = PluginManager::GetHostInterface(manager.get());
    void* object = create(&info);
    if (object == nullptr) return nullptr;
    created.insert(object);
    return object;
}
