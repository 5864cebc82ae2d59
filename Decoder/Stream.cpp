/*
 * Saves a stream's index as a JSON object and loads it back.
 */
#include "Decoder/Stream.h"

Stream::~Stream() = default;

rapidjson::Value Stream::Serialize(rapidjson::Document& document) {
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("index", index, document.GetAllocator());
    return object;
}

bool Stream::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    auto found = value.FindMember("index");
    // A missing or non-integer index keeps the old value and still counts as success.
    if (found != value.MemberEnd() && found->value.IsInt()) index = found->value.GetInt();
    return true;
}
