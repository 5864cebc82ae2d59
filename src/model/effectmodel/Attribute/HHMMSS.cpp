/*
 * Converts a clock time to and from a JSON object with one integer member per part.
 */
#include "src/model/effectmodel/Attribute/HHMMSS.h"

#include "src/model/effectmodel/Attribute/SettingValueJson.h"

HHMMSS::~HHMMSS() = default;

rapidjson::Value HHMMSS::ToJson(rapidjson::Document& document) const {
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("hh", hh, document.GetAllocator());
    object.AddMember("mm", mm, document.GetAllocator());
    object.AddMember("ss", ss, document.GetAllocator());
    return object;
}

bool HHMMSS::Unserialize(const rapidjson::Value& value) {
    static constexpr const char* kFunction = "HHMMSS::Unserialize";
    if (!value.IsObject()) return false;
    static constexpr const char* kKeys[3] = {"hh", "mm", "ss"};
    // The parts are collected here first and assigned after the loop, so a missing member or an
    // exception on the third part leaves the first two unchanged as well.
    int32_t read[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const rapidjson::Value* member = settingjson::Find(value, kKeys[i]);
        if (!member) return false;
        read[i] = settingjson::ToInt(*member, kKeys[i], kFunction);
    }
    hh = read[0];
    mm = read[1];
    ss = read[2];
    return true;
}
