#pragma once
// The service's address document read for the update-log pages, the newest version number and the
// promotion pages. Never written back.

#include <map>
#include <string>
#include <vector>

#include "src/foundation/utils/Serialization.h"

class UpdateLogUrlControl : public SerializationBase {
public:
    UpdateLogUrlControl();
    ~UpdateLogUrlControl() override;

    rapidjson::Value Serialize(rapidjson::Document& document) override;  // {}
    // A root that is not an object throws SerializationException "Invalid json value".
    bool Unserialize(const rapidjson::Value& value) override;

    // The list of the language, else of "en", else empty.
    std::vector<std::string> GetUpgradeLogUrls(const std::string& language) const;
    std::vector<std::string> GetPromotionUrls(const std::string& language) const;

    std::map<std::string, std::vector<std::string>> mUpgradeLogUrls;
    std::string mCurVersionNum;
    std::map<std::string, std::vector<std::string>> mPromotionUrls;
};
