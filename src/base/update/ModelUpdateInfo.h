#pragma once
// The "models" member of a model folder's configuration file, as the bulk model download needs it:
// per model the first two texts of its entry (package path and MD5 text). Never written back.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "src/foundation/utils/Serialization.h"

class ModelUpdateInfo : public SerializationBase {
public:
    ModelUpdateInfo();
    ~ModelUpdateInfo() override;

    rapidjson::Value Serialize(rapidjson::Document& document) override;  // {}
    // Without a "models" member throws SerializationException "No \"models\" found in json file".
    bool Unserialize(const rapidjson::Value& value) override;

    std::map<std::string, std::pair<std::string, std::string>> mModels;
    // The same pairs in document order.
    std::vector<std::pair<std::string, std::string>> mModelList;
};
