#pragma once
// What the still-image decoder plug-ins share: a resource of the plug-in's class from a path or
// from saved JSON. The plug-ins differ only in their resource class and their extension list.

#include <exception>
#include <memory>
#include <string>

#include "src/decoders/image/IDecoderPlugin.h"
#include "src/foundation/utils/Logging.h"

template <typename ResourceClass>
class StillImageDecoderPlugin : public IDecoderPlugin {
public:
    // A warning with the error's text and no resource when the JSON cannot be read.
    std::shared_ptr<Resource> LoadResource(const rapidjson::Value& json) override {
        try {
            auto resource = std::make_shared<ResourceClass>();
            resource->Unserialize(json);
            return resource;
        } catch (const std::exception& e) {
            LOG_WARN("%s", e.what());
        } catch (...) {
        }
        return {};
    }

    // A resource that opened the file, or none; a missing or unreadable file throws.
    std::shared_ptr<Resource> OpenResource(std::string path) override {
        auto resource = std::make_shared<ResourceClass>();
        if (!resource->Load(path)) return {};
        return resource;
    }
};
