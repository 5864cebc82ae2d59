/*
 * Writes a size and its ratio flag to JSON and reads them back, with the flag optional on reading.
 */
#include "src/model/effectmodel/Attribute/PixSize.h"

#include "src/model/effectmodel/Attribute/SettingValueJson.h"

PixSize::~PixSize() = default;

rapidjson::Value PixSize::ToJson(rapidjson::Document& document) const {
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("w", static_cast<double>(w), document.GetAllocator());
    object.AddMember("h", static_cast<double>(h), document.GetAllocator());
    object.AddMember("keep", keep, document.GetAllocator());
    return object;
}

bool PixSize::Unserialize(const rapidjson::Value& value) {
    static constexpr const char* kFunction = "PixSize::Unserialize";
    if (!value.IsObject()) return false;
    const rapidjson::Value* wm = settingjson::Find(value, "w");
    const rapidjson::Value* hm = settingjson::Find(value, "h");
    if (!wm || !hm) return false;
    // Both numbers are converted into locals first, so a bad "h" cannot leave a new width beside
    // the old height.
    const double nw = settingjson::ToNumber(*wm, "w", kFunction);
    const double nh = settingjson::ToNumber(*hm, "h", kFunction);
    const rapidjson::Value* km = settingjson::Find(value, "keep");
    w = static_cast<float>(nw);
    h = static_cast<float>(nh);
    // An absent flag overwrites the current one: a size holding false reads {"w": 1, "h": 2} and
    // ends with true.
    keep = km ? settingjson::ToBool(*km) : true;
    return true;
}
