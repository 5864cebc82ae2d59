/*
 * Stores one integer code as the JSON member "dir" and reads it back.
 */
#include "src/model/effectmodel/Attribute/TitleDirection.h"

#include "src/model/effectmodel/Attribute/SettingValueJson.h"

TitleDirection::~TitleDirection() = default;

rapidjson::Value TitleDirection::ToJson(rapidjson::Document& document) const {
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("dir", dir, document.GetAllocator());
    return object;
}

bool TitleDirection::Unserialize(const rapidjson::Value& value) {
    static constexpr const char* kFunction = "TitleDirection::Unserialize";
    settingjson::RequireObject(value, kFunction);
    const rapidjson::Value* m = settingjson::Find(value, "dir");
    // The conversion runs before the assignment, so dir keeps its old value if ToInt throws. A
    // missing member overwrites the old value.
    dir = m ? settingjson::ToInt(*m, "dir", kFunction) : 0;
    return true;
}
