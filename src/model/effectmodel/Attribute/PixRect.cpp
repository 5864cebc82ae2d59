/*
 * Writes a rectangle as four JSON numbers and reads them back, all or nothing.
 */
#include "src/model/effectmodel/Attribute/PixRect.h"

#include "src/model/effectmodel/Attribute/SettingValueJson.h"

PixRect::~PixRect() = default;

rapidjson::Value PixRect::ToJson(rapidjson::Document& document) const {
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("x", static_cast<double>(x), document.GetAllocator());
    object.AddMember("y", static_cast<double>(y), document.GetAllocator());
    object.AddMember("w", static_cast<double>(w), document.GetAllocator());
    object.AddMember("h", static_cast<double>(h), document.GetAllocator());
    return object;
}

bool PixRect::Unserialize(const rapidjson::Value& value) {
    static constexpr const char* kFunction = "PixRect::Unserialize";
    if (!value.IsObject()) return false;
    static constexpr const char* kKeys[4] = {"x", "y", "w", "h"};
    // Values collect here first, because the loop can leave at any key: with "x" and "y" present
    // but "w" missing, it returns false at the third pass and the rectangle keeps its old four
    // values.
    double read[4] = {0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < 4; ++i) {
        const rapidjson::Value* member = settingjson::Find(value, kKeys[i]);
        if (!member) return false;
        read[i] = settingjson::ToNumber(*member, kKeys[i], kFunction);
    }
    // The indexes follow the order of kKeys, so a change there must be matched here.
    x = static_cast<float>(read[0]);
    y = static_cast<float>(read[1]);
    w = static_cast<float>(read[2]);
    h = static_cast<float>(read[3]);
    return true;
}
