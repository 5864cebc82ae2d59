/*
 * Reads a JSON object into a string map, skipping members whose value is not text.
 */
#include "src/base/update/DeviceModelUrl.h"

#include "src/base/update/DocumentTexts.h"

DeviceModelUrl::DeviceModelUrl() = default;
DeviceModelUrl::~DeviceModelUrl() = default;

rapidjson::Value DeviceModelUrl::Serialize(rapidjson::Document&) {
    return rapidjson::Value(rapidjson::kObjectType);
}

bool DeviceModelUrl::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject()) return true;
    for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
        if (!member->value.IsString()) continue;
        // The first of a repeated key stays, and entries from an earlier call remain too, as the
        // map is not cleared.
        mModelUrls.emplace(DocumentTexts::NameOf(member->name),
                           std::string(member->value.GetString(), member->value.GetStringLength()));
    }
    return true;
}
