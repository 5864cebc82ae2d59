/*
 * Moves one shadow between JSON and its values, with defaults for absent keys.
 */
#include "src/effects/titles/plugin/TextPresetShadow.h"

using namespace presetjson;

bool TextPresetShadow::Read(const rapidjson::Value& json) {
    if (!json.IsObject()) return false;
    values.enabled = Bool(json, "enabled", true);
    // "type" wins whenever it is present: if it is not an integer the result is 0, and "stype" is
    // not consulted. Write uses "type" alone.
    values.stype = json.HasMember("type") ? Int(json, "type", 0) : Int(json, "stype", 0);
    values.color = String(json, "color", "#FF000000");
    values.expand = Float(json, "expand", 0);
    values.blur = Float(json, "blur", 0);
    values.offd = Float(json, "offd", 0);
    values.offa = Float(json, "offa", 0);
    return true;
}

void TextPresetShadow::Write(rapidjson::Value& json, rapidjson::Document::AllocatorType& a) const {
    json.SetObject();
    json.AddMember("enabled", values.enabled, a);
    json.AddMember("color", rapidjson::Value(values.color.c_str(), a), a);
    json.AddMember("expand", values.expand, a);
    json.AddMember("blur", values.blur, a);
    json.AddMember("offd", values.offd, a);
    json.AddMember("offa", values.offa, a);
    json.AddMember("type", values.stype, a);
    // Ties the object to the shadow case in TextPresetItem::Unserialize, which skips objects
    // without a known number.
    json.AddMember("ID", 3, a);
}
