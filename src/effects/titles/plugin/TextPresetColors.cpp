/*
 * Moves a fill between JSON and its attributes, with the same form for the main fill and for extra
 * layers. Absent or mistyped keys take the defaults.
 */
#include "src/effects/titles/plugin/TextPresetColors.h"

using namespace presetjson;

bool TextPresetColors::Read(const rapidjson::Value& json) {
    if (!json.IsObject()) return false;
    attris.ctype = Int(json, "ctype", 0);
    attris.angle = Float(json, "angle", 0);
    attris.gradient = String(json, "gradient", "[#FFFFFFFF-0.0x0.0,#FF111111-1.0x0.0]");
    attris.color = String(json, "color", "#FFFFFFFF");
    attris.image = String(json, "image", "");
    attris.dir = Int(json, "dir", 0);
    attris.align = Int(json, "align", 0);
    return true;
}

void TextPresetColors::Write(rapidjson::Value& json, rapidjson::Document::AllocatorType& a) const {
    json.SetObject();
    json.AddMember("ctype", attris.ctype, a);
    json.AddMember("color", rapidjson::Value(attris.color.c_str(), a), a);
    json.AddMember("gradient", rapidjson::Value(attris.gradient.c_str(), a), a);
    // The path goes out unchanged, unlike the plate's, and OnLoaded rebuilds only the plate's
    // path.
    json.AddMember("image", rapidjson::Value(attris.image.c_str(), a), a);
    json.AddMember("angle", attris.angle, a);
    json.AddMember("dir", attris.dir, a);
    json.AddMember("align", attris.align, a);
    // Selects this type for an "other" member; the "attri" member is found by name and needs no
    // number.
    json.AddMember("ID", 1, a);
}
