/*
 * Writes a position as a JSON object of two numbers and reads it back, changing the fields only
 * once both have been read.
 */
#include "src/model/effectmodel/Attribute/PixPos.h"

#include "src/model/effectmodel/Attribute/SettingValueJson.h"

PixPos::~PixPos() = default;

rapidjson::Value PixPos::ToJson(rapidjson::Document& document) const {
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("x", static_cast<double>(x), document.GetAllocator());
    object.AddMember("y", static_cast<double>(y), document.GetAllocator());
    return object;
}

bool PixPos::Unserialize(const rapidjson::Value& value) {
    static constexpr const char* kFunction = "PixPos::Unserialize";
    // A wrong shape or a missing key is answered with false, whereas a key of the wrong type is
    // left to ToNumber to report.
    if (!value.IsObject()) return false;
    const rapidjson::Value* xm = settingjson::Find(value, "x");
    const rapidjson::Value* ym = settingjson::Find(value, "y");
    if (!xm || !ym) return false;
    const double nx = settingjson::ToNumber(*xm, "x", kFunction);
    const double ny = settingjson::ToNumber(*ym, "y", kFunction);
    x = static_cast<float>(nx);
    y = static_cast<float>(ny);
    return true;
}
