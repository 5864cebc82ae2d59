/*
 * Converts a map of 64-bit keys to float ratios to and from a JSON object nested under the member
 * "StabTrimRatios". Writing walks the map, and reading merges the numeric members into a copy of
 * it. The copy replaces the stored map once the whole input has been read.
 */
#include "src/model/effectmodel/Attribute/StabTrimRatios.h"

#include <string>

#include "src/model/effectmodel/Attribute/SettingValueJson.h"
#include "src/foundation/utils/SerializationException.h"

StabTrimRatios::~StabTrimRatios() = default;

rapidjson::Value StabTrimRatios::ToJson(rapidjson::Document& document) const {
    rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
    rapidjson::Value inner(rapidjson::kObjectType);
    for (const auto& [key, ratio] : ratios) {
        rapidjson::Value number(static_cast<double>(ratio));
        // JSON member names are strings, so key 40 with ratio 0.5 is written as "40": 0.5.
        inner.AddMember(settingjson::MakeString(std::to_string(key), document), number, allocator);
    }
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("StabTrimRatios", inner, allocator);
    return object;
}

bool StabTrimRatios::Unserialize(const rapidjson::Value& value) {
    settingjson::RequireObject(value, "StabTrimRatios::Unserialize");
    const rapidjson::Value* inner = settingjson::Find(value, "StabTrimRatios");
    if (inner == nullptr) return true;
    if (!inner->IsObject()) {
        throw SerializationException("member \"StabTrimRatios\" is not object",
                                     BV_ORIGIN("StabTrimRatios::Unserialize"));
    }
    // Starting from the current entries makes the read a merge: {1: 0.5} plus {"2": 0.25} gives
    // both. An exception from ParseMapKey drops only this copy.
    std::map<int64_t, float> read = ratios;
    for (const auto& member : inner->GetObject()) {
        // Members that are not numbers are skipped before their names are read.
        if (!member.value.IsNumber()) continue;
        const int64_t key =
            settingjson::ParseMapKey(std::string(member.name.GetString(), member.name.GetStringLength()));
        read[key] = static_cast<float>(member.value.GetDouble());
    }
    ratios = std::move(read);
    return true;
}
