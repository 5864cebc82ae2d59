#pragma once
// The service's address document read for its module servers: each module member with a non-empty
// "urls" array of texts gives the module's base URLs. Never written back.

#include <map>
#include <string>
#include <vector>

#include "src/foundation/utils/Serialization.h"

class ModuleUrlControl : public SerializationBase {
public:
    ModuleUrlControl();
    ~ModuleUrlControl() override;

    rapidjson::Value Serialize(rapidjson::Document& document) override;  // {}
    // A root that is not an object throws SerializationException "Invalid json value".
    bool Unserialize(const rapidjson::Value& value) override;

    // The base URLs of the module "models" (the model download servers); empty when none.
    std::vector<std::string> GetModelUrls() const;

    std::map<std::string, std::vector<std::string>> mUrls;
};
