/*
 * Lookups that let the preset parts read optional keys without checks of their own. The caller
 * must pass an object, as FindMember requires one.
 */
#include <string>

#include "src/effects/titles/plugin/TextPresetObject.h"

namespace presetjson {

std::string String(const rapidjson::Value& json, const char* key, const char* fallback) {
    auto it = json.FindMember(key);
    return it != json.MemberEnd() && it->value.IsString()
               ? std::string(it->value.GetString(), it->value.GetStringLength())
               : std::string(fallback);
}

// A number such as 2.5 or 3000000000 is no int to RapidJSON and gives the fallback.
int Int(const rapidjson::Value& json, const char* key, int fallback) {
    auto it = json.FindMember(key);
    return it != json.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : fallback;
}

// Whole numbers count too, so 2 reads as 2.0.
float Float(const rapidjson::Value& json, const char* key, float fallback) {
    auto it = json.FindMember(key);
    return it != json.MemberEnd() && it->value.IsNumber() ? static_cast<float>(it->value.GetDouble())
                                                          : fallback;
}

// The fallback covers only an absent key; a present value other than true, even 1, reads as false.
bool Bool(const rapidjson::Value& json, const char* key, bool fallback) {
    auto it = json.FindMember(key);
    return it != json.MemberEnd() ? it->value.IsTrue() : fallback;
}

}  // namespace presetjson
