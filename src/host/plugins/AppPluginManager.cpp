#include "src/host/plugins/AppPluginManager.h"

#include <cstring>
#include <exception>
#include <utility>

#include "src/base/mediahost/MediaHostServices.h"
#include "src/host/plugins/AppHostServices.h"
#include "src/host/plugins/ApplicationException.h"
#include "src/host/plugins/Plugin.h"
#include "src/base/text/IEffectPlugin.h"
#include "src/foundation/utils/HostServices.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/StringHelper.h"

AppPluginManager::AppPluginManager(std::vector<StaticPluginLibrary> libraries)
    : PluginManager(Version(1, 0)), staticLibraries(std::move(libraries)) {
    AddInvokeService("GetConfiguration", ServiceGetConfiguration);
    AddInvokeService("GetStaticTextEffect", ServiceGetStaticTextEffect);
    AddInvokeService("GetStaticOpenImage", ServiceGetStaticOpenImage);
    AddInvokeService("GetResourceDefaultDuration", ServiceGetResourceDefaultDuration);
}

// The registries go first: the decoder and text plug-in objects are destroyed while their libraries
// are loaded (the base class unloads them). The decoder registry only lists the decoders by pointer.
AppPluginManager::~AppPluginManager() {
    for (auto& [object, destroy] : madeDecoders) {
        if (destroy) destroy(object);
    }
}

void AppPluginManager::InitStaticPlugin() {
    // Code that holds only the table (the tile planner, the media pipeline) reaches the services
    // even when no decoder library is built in to hand it over.
    const PluginHostInterface* host = GetHostInterface();
    SetHostCallbacks(host);
    SetMediaHostInterface(host);

    std::string displayName;
    auto initKind = [&](StaticPluginLibrary::Kind kind) {
        for (const StaticPluginLibrary& library : staticLibraries) {
            if (library.kind != kind) continue;
            displayName = library.displayName;
            InitPluginLibrary(library.name, library.init, nullptr);
        }
    };
    try {
        LOG_INFO("load opencv decoder");
        initKind(StaticPluginLibrary::Decoder);
        LOG_INFO("load build in text");
        initKind(StaticPluginLibrary::Text);
    } catch (const std::exception& e) {
        throw ApplicationException(
            FormatString("failed to initialize %s static plug-in : %s", displayName.c_str(), e.what()),
            "AppPluginManager::InitStaticPlugin", "AppPluginManager", __LINE__);
    } catch (...) {
        throw ApplicationException(
            FormatString("failed to initialize %s static plug-in : unknown exception", displayName.c_str()),
            "AppPluginManager::InitStaticPlugin", "AppPluginManager", __LINE__);
    }
}

void AppPluginManager::OnPluginRegistered(const char* type, const char* name,
                                          std::shared_ptr<Plugin> plugin) {
    if (type == nullptr || !plugin) return;
    if (std::strcmp(type, "decoder") == 0) {
        std::shared_ptr<AppPluginManager> self = shared_from_this();
        void* object = plugin->Create(name ? name : "", self);
        if (object == nullptr) return;
        // Without a destroy function the object cannot be freed from here (it was made in the
        // plug-in's library); it is listed all the same.
        madeDecoders.emplace_back(object, plugin->destroy);
        auto* decoder = static_cast<IDecoderPlugin*>(object);
        decoders.AddDecoder(decoder);
        if (name != nullptr && std::strcmp(name, "opencvdecoder") == 0) decoders.SetDefaultDecoder(decoder);
    } else if (std::strcmp(type, "TextPlugin") == 0) {
        std::shared_ptr<AppPluginManager> self = shared_from_this();
        void* object = plugin->Create(name ? name : "", self);
        if (object == nullptr || name == nullptr) return;
        effects.Add(name, static_cast<IEffectPlugin*>(object));
    }
}
