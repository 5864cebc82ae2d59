/*
 * Moves the plate's values between JSON and memory. Reading an object sets each field, using a
 * default where a key is absent, while any other JSON value leaves the fields as they were.
 * Writing reduces the image to its file name, and TextPresetItem::OnLoaded puts the folder back.
 */
#include "src/effects/titles/plugin/TextPresetBkgrd.h"

#include "src/effects/titles/plugin/TextFileNames.h"

using namespace presetjson;

TextPresetBkgrd::TextPresetBkgrd() {
    // A new preset has no plate until one is read or taken from a title.
    values.color.clear();
    values.gradient.clear();
    // Stays false for a preset without a "bkgrd" object, whereas an object that merely lacks
    // "affecting" reads as true.
    values.affecting = false;
}

bool TextPresetBkgrd::Read(const rapidjson::Value& json) {
    if (!json.IsObject()) return false;
    values.color = String(json, "color", "#FFFFFFFF");
    values.image = String(json, "image", "");
    values.gradient = String(json, "gradient", "[#FFFFFFFF-0.0x0.0,#FF111111-1.0x0.0]");
    values.btype = Int(json, "btype", 0);
    values.angle = Float(json, "angle", 0);
    values.raduis = Float(json, "raduis", 0);
    values.scalex = Float(json, "scalex", 1.0f);
    values.scaley = Float(json, "scaley", 1.0f);
    values.offd = Float(json, "offd", 0);
    values.offa = Float(json, "offa", 0);
    values.affecting = Bool(json, "affecting", true);
    return true;
}

void TextPresetBkgrd::Write(rapidjson::Value& json, rapidjson::Document::AllocatorType& a) const {
    json.SetObject();
    json.AddMember("btype", values.btype, a);
    // Strings are copied into the allocator, so the JSON does not depend on this object's
    // lifetime.
    json.AddMember("color", rapidjson::Value(values.color.c_str(), a), a);
    // No "ID" is written here, since TextPresetItem recognises the plate by its member name.
    json.AddMember("image", rapidjson::Value(BareFileName(values.image).c_str(), a), a);
    json.AddMember("gradient", rapidjson::Value(values.gradient.c_str(), a), a);
    json.AddMember("angle", values.angle, a);
    json.AddMember("raduis", values.raduis, a);
    json.AddMember("scalex", values.scalex, a);
    json.AddMember("scaley", values.scaley, a);
    json.AddMember("offd", values.offd, a);
    json.AddMember("offa", values.offa, a);
    json.AddMember("affecting", values.affecting, a);
}
