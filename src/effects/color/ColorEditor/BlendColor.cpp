/*
 * Writes a blend colour as a flat JSON object and reads it back under the same seven names.
 */
#include "src/effects/color/ColorEditor/BlendColor.h"

#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/model/effectmodel/Attribute/SettingValueJson.h"

BlendColor::~BlendColor() = default;

rapidjson::Value BlendColor::ToJson(rapidjson::Document& document) const {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("r", r, allocator);
    object.AddMember("g", g, allocator);
    object.AddMember("b", b, allocator);
    object.AddMember("a", a, allocator);
    object.AddMember("enabled", enabled, allocator);
    object.AddMember("mode", mode, allocator);
    object.AddMember("upper", upper, allocator);
    return object;
}

bool BlendColor::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    const char* const names[] = {"r", "g", "b", "a", "enabled", "mode", "upper"};
    const rapidjson::Value* members[7] = {};
    // Every member is found and checked before the first field is written, so a refused value
    // leaves the colour as it was.
    for (int i = 0; i < 7; ++i) {
        members[i] = settingjson::Find(value, names[i]);
        if (!members[i]) return false;
    }
    // Positions 4 and 6 are the flags and are left out: a flag of another kind, such as 1, is
    // accepted and reads as false.
    for (int i : {0, 1, 2, 3, 5}) {
        if (!members[i]->IsInt()) return false;
    }
    r = members[0]->GetInt();
    g = members[1]->GetInt();
    b = members[2]->GetInt();
    a = members[3]->GetInt();
    enabled = members[4]->IsTrue();
    mode = members[5]->GetInt();
    upper = members[6]->IsTrue();
    return true;
}

// Instantiates the setting templates for BlendColor in this translation unit, so others can link
// to their members.
template class EffectSetting<BlendColor>;
template class SimpleDynamicSetting<BlendColor>;
