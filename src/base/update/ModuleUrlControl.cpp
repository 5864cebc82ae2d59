/*
 * Collects the URL lists of a JSON object's members by module name, from which GetModelUrls picks
 * the one stored under "models". Only a root that is not an object throws; members without a
 * usable list are passed over.
 */
#include "src/base/update/ModuleUrlControl.h"

#include "src/base/update/DocumentTexts.h"
#include "src/foundation/utils/SerializationException.h"

ModuleUrlControl::ModuleUrlControl() = default;
ModuleUrlControl::~ModuleUrlControl() = default;

rapidjson::Value ModuleUrlControl::Serialize(rapidjson::Document&) {
    return rapidjson::Value(rapidjson::kObjectType);
}

bool ModuleUrlControl::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject())
        throw SerializationException("Invalid json value", BV_ORIGIN("ModuleUrlControl::Unserialize"));
    for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
        if (!member->value.IsObject()) continue;
        const auto urls = member->value.FindMember("urls");
        if (urls == member->value.MemberEnd()) continue;
        std::vector<std::string> list = DocumentTexts::TextsOf(urls->value);
        // Modules with an empty list are left out, so every list stored here has at least one
        // text.
        if (!list.empty()) mUrls.emplace(DocumentTexts::NameOf(member->name), std::move(list));
    }
    return true;
}

// Returns a copy, which later changes to mUrls do not affect.
std::vector<std::string> ModuleUrlControl::GetModelUrls() const {
    const auto found = mUrls.find("models");
    return found == mUrls.end() ? std::vector<std::string>() : found->second;
}
