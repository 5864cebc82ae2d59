/*
 * Connects decoder plug-ins to the host: registration checks the interface, fills a record and
 * hands it over with the functions that create and destroy a plug-in. The same major version is
 * required at registration and in a create record.
 */
#include "src/decoders/image/DecoderPluginFunctions.h"

#include "src/decoders/image/IDecoderPlugin.h"
#include "src/base/mediahost/MediaHostServices.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/PluginHostInterface.h"

namespace {
constexpr int32_t kHostMajorVersion = 1;
}

void DecoderPluginExit() {}

int32_t DestroyDecoderPlugin(void* object) {
    // The cast from void* is valid only if the create function handed out an IDecoderPlugin
    // pointer, not one to the derived class.
    delete static_cast<IDecoderPlugin*>(object);
    return 0;
}

void* RegisterDecoderPlugin(const PluginHostInterface* host, const char* name,
                            PluginRegistration::CreateFunction create) {
    if (host == nullptr) return nullptr;
    SetHostCallbacks(host);
    SetMediaHostInterface(host);
    if (host->RegisterPlugin == nullptr || host->major != kHostMajorVersion) return nullptr;

    PluginRegistration registration;
    registration.type = "decoder";
    registration.name = name;
    registration.vendor = "brevanti";
    registration.major = 1;
    registration.minor = 0;
    registration.create = create;
    registration.destroy = &DestroyDecoderPlugin;
    // The record is a local variable, so its address is good only during this call.
    host->RegisterPlugin("decoder", name, &registration, host->host);
    return reinterpret_cast<void*>(&DecoderPluginExit);
}

bool IsSupportedCreateRecord(const PluginCreateInfo* record) {
    return record != nullptr && record->host != nullptr && record->host->major == kHostMajorVersion;
}
