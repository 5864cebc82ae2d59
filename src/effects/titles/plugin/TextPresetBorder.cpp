/*
 * Reads and writes one border, with defaults for absent keys; a value that is not an object
 * changes nothing.
 */
#include "src/effects/titles/plugin/TextPresetBorder.h"

using namespace presetjson;

bool TextPresetBorder::Read(const rapidjson::Value& json) {
    if (!json.IsObject()) return false;
    values.enabled = Bool(json, "enabled", true);
    values.size = Int(json, "size", 0);
    values.color = String(json, "color", "#FFFFFFFF");
    return true;
}

void TextPresetBorder::Write(rapidjson::Value& json, rapidjson::Document::AllocatorType& a) const {
    json.SetObject();
    json.AddMember("enabled", values.enabled, a);
    json.AddMember("color", rapidjson::Value(values.color.c_str(), a), a);
    json.AddMember("size", values.size, a);
    // Must match the case in TextPresetItem::Unserialize that makes a border, or the object
    // returns as another kind.
    json.AddMember("ID", 2, a);
}
