/*
 * Copies strings out of RapidJSON values into standard containers, so the results outlive the
 * document; values of the wrong type are skipped, not reported.
 */
#include "src/base/update/DocumentTexts.h"

// The value must be a string; passing the length keeps text with embedded null characters whole.
std::string DocumentTexts::NameOf(const rapidjson::Value& name) {
    return std::string(name.GetString(), name.GetStringLength());
}

std::vector<std::string> DocumentTexts::TextsOf(const rapidjson::Value& array) {
    std::vector<std::string> texts;
    if (!array.IsArray()) return texts;
    for (const auto& element : array.GetArray()) {
        if (element.IsString()) texts.emplace_back(element.GetString(), element.GetStringLength());
    }
    return texts;
}

void DocumentTexts::TextListsOf(const rapidjson::Value& object,
                                std::map<std::string, std::vector<std::string>>& out) {
    if (!object.IsObject()) return;
    for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
        std::vector<std::string> list = TextsOf(member->value);
        // For {"a": ["x", 1], "b": [2]} only "a" is added, with the one text "x".
        if (!list.empty()) out.emplace(NameOf(member->name), std::move(list));
    }
}
