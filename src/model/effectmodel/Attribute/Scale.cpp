/*
 * Writes two scale factors as JSON numbers and reads them back, refusing a value that is not an
 * object or a member that is not a number.
 */
#include "src/model/effectmodel/Attribute/Scale.h"

#include "src/model/effectmodel/Attribute/SettingValueJson.h"

Scale::~Scale() = default;

rapidjson::Value Scale::ToJson(rapidjson::Document& document) const {
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("scalex", static_cast<double>(scalex), document.GetAllocator());
    object.AddMember("scaley", static_cast<double>(scaley), document.GetAllocator());
    return object;
}

bool Scale::Unserialize(const rapidjson::Value& value) {
    static constexpr const char* kFunction = "Scale::Unserialize";
    settingjson::RequireObject(value, kFunction);
    const rapidjson::Value* xm = settingjson::Find(value, "scalex");
    const rapidjson::Value* ym = settingjson::Find(value, "scaley");
    // Both members are converted before either field is assigned, so a bad "scaley" throws with
    // the old pair intact.
    const double nx = xm ? settingjson::ToNumber(*xm, "scalex", kFunction) : 1.0;
    const double ny = ym ? settingjson::ToNumber(*ym, "scaley", kFunction) : 1.0;
    scalex = static_cast<float>(nx);
    scaley = static_cast<float>(ny);
    return true;
}
