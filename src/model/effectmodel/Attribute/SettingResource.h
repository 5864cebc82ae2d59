#pragma once
// A reference to a resource file, resolved through the host when read. Copies share the attached
// Resource object and copy the rest. Ordered by path, byte by byte.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/model/effectmodel/Attribute/CustomSettingData.h"

class Resource;

// The record of the host service "GetStaticEffectResource": the uuid to look up, and where the
// service stores the resource it found (null on entry).
struct StaticEffectResourceQuery {
    const char* uuid = nullptr;
    Resource* resource = nullptr;
};

class SettingResource : public CustomSettingData {
public:
    SettingResource() = default;
    SettingResource(const SettingResource&) = default;
    SettingResource(SettingResource&&) = default;
    SettingResource& operator=(const SettingResource&) = default;
    SettingResource& operator=(SettingResource&&) = default;
    ~SettingResource() override;

    // {"decode": bool, "uuid": the resource's uuid or "", "path": the resource's full path or the
    // stored path, "type": integer, "supported": [integers]}
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // Needs an object with "decode", "uuid", "path" and "type", else false and nothing changes.
    // Asks the host for the uuid's resource; when one comes back it replaces the attached resource
    // and its full path the stored path. A resource no shared pointer owns throws
    // std::bad_weak_ptr.
    bool Unserialize(const rapidjson::Value& value) override;

    // `supported` takes no part; the resource by identity.
    bool operator==(const SettingResource& other) const {
        return decode == other.decode && path == other.path && type == other.type &&
               resource == other.resource;
    }
    bool operator<(const SettingResource& other) const { return path < other.path; }

    std::vector<int32_t> supported{0, 2};
    bool decode = true;
    int32_t type = 0;
    std::string path;
    std::shared_ptr<Resource> resource;
};
