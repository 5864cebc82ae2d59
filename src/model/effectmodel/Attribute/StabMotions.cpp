/*
 * Writes a map of nine-number motions as a JSON object and merges such an object back into the
 * map. Member names in JSON are strings, so the 64-bit keys go out as decimal text and are parsed
 * again on reading. Because reading merges, a caller that wants only the new entries has to clear
 * the map first.
 */
#include "src/model/effectmodel/Attribute/StabMotions.h"

#include <string>

#include "src/model/effectmodel/Attribute/SettingValueJson.h"
#include "src/foundation/utils/SerializationException.h"

StabMotions::~StabMotions() = default;

rapidjson::Value StabMotions::ToJson(rapidjson::Document& document) const {
    rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
    rapidjson::Value inner(rapidjson::kObjectType);
    for (const auto& [key, motion] : motions) {
        rapidjson::Value numbers(rapidjson::kArrayType);
        // Widening to double is exact, so the cast back on reading restores the same float.
        for (float number : motion) numbers.PushBack(static_cast<double>(number), allocator);
        inner.AddMember(settingjson::MakeString(std::to_string(key), document), numbers, allocator);
    }
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("StabMotions", inner, allocator);
    return object;
}

bool StabMotions::Unserialize(const rapidjson::Value& value) {
    static constexpr const char* kFunction = "StabMotions::Unserialize";
    settingjson::RequireObject(value, kFunction);
    const rapidjson::Value* inner = settingjson::Find(value, "StabMotions");
    // A missing member counts as nothing to merge, not as an error.
    if (inner == nullptr) return true;
    if (!inner->IsObject()) {
        throw SerializationException("member \"StabMotions\" is not object",
                                     BV_ORIGIN("StabMotions::Unserialize"));
    }
    // Read into a copy so that an error part way leaves the map as it was.
    std::map<int64_t, Motion> read = motions;
    for (const auto& member : inner->GetObject()) {
        const std::string name(member.name.GetString(), member.name.GetStringLength());
        const int64_t key = settingjson::ParseMapKey(name);
        settingjson::RequireArray(member.value, name.c_str(), kFunction);
        // The cap keeps the index inside the nine-element array. A shorter array overwrites only
        // the leading numbers: [5, 6] leaves the other seven of an existing entry alone, and an
        // empty array creates no entry.
        const rapidjson::SizeType count = member.value.Size() < 9 ? member.value.Size() : 9;
        for (rapidjson::SizeType i = 0; i < count; ++i) {
            const double number = settingjson::ToNumber(member.value[i], name.c_str(), kFunction);
            // operator[] creates a missing entry as nine zeros just before its first number.
            read[key][i] = static_cast<float>(number);
        }
    }
    motions = std::move(read);
    return true;
}
