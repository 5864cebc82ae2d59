#pragma once
// Base of every structured value a setting holds. A value writes itself with ToJson and reads
// itself with Unserialize; Serialize is ToJson, so both always give the same JSON.

#include <rapidjson/document.h>

#include "src/foundation/utils/Serialization.h"

class CustomSettingData : public SerializationBase {
public:
    CustomSettingData() = default;
    CustomSettingData(const CustomSettingData&) = default;
    CustomSettingData& operator=(const CustomSettingData&) = default;
    ~CustomSettingData() override;

    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // The value's JSON, its strings and members taken from `document`'s allocator.
    virtual rapidjson::Value ToJson(rapidjson::Document& document) const = 0;
};
