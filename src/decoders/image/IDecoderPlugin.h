#pragma once
// The interface every decoder plug-in implements: the file extensions it opens, and the resources it
// makes from a path or from a saved JSON description. The host's decoder manager is the only caller.
// Slot order is fixed (plug-ins are bound through plain functions that hand these objects over).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

class IDecoder;
class Resource;

// One labelled group of extensions, lower case, each with its leading ".".
struct ExtensionGroup {
    std::string label;
    std::vector<std::string> extensions;
};

// The extensions of one resource type (0 video, 1 audio, 2 image, 3 text).
struct SupportedExtensionEntry {
    int32_t type = 0;
    std::vector<ExtensionGroup> groups;
};

class IDecoderPlugin {
public:
    virtual ~IDecoderPlugin() = default;
    // The same list object on every call; built on the first and kept for the process.
    virtual const std::vector<SupportedExtensionEntry>& GetSupportedExtensions() = 0;
    // The restored resource, or empty after any failure; never throws.
    virtual std::shared_ptr<Resource> LoadResource(const rapidjson::Value& json) = 0;
    // A resource that opened the file, or empty; what the resource's own loading throws passes.
    virtual std::shared_ptr<Resource> OpenResource(std::string path) = 0;
    // No meaning in this system; kept so the slot order stays.
    virtual void ReservedHookA(std::shared_ptr<void> object) { (void)object; }
    virtual std::shared_ptr<IDecoder> CreateDecoder(std::shared_ptr<Resource> resource) {
        (void)resource;
        return {};
    }
    // No meaning in this system; kept so the slot order stays.
    virtual void ReservedHookB(std::shared_ptr<void> object) { (void)object; }
};
