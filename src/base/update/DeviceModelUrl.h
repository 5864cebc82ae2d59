#pragma once
// A model folder's device table on a download server: device key -> name of the model sub-folder
// for that device. Never written back.

#include <map>
#include <string>

#include "src/foundation/utils/Serialization.h"

class DeviceModelUrl : public SerializationBase {
public:
    DeviceModelUrl();
    ~DeviceModelUrl() override;

    rapidjson::Value Serialize(rapidjson::Document& document) override;  // {}
    // Text members only; a root that is not an object gives an empty map.
    bool Unserialize(const rapidjson::Value& value) override;

    std::map<std::string, std::string> mModelUrls;
};
