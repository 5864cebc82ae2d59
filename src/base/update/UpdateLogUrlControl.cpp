/*
 * Reads an address document into two maps from language to address lists and one version string,
 * and answers lookups by language with "en" as the fallback. Unserialize must run first; the two
 * getters then copy a list out of its map through one shared lookup. A member absent from the
 * document leaves its field as it was.
 */
#include "src/base/update/UpdateLogUrlControl.h"

#include "src/base/update/DocumentTexts.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

std::vector<std::string> ForLanguage(const std::map<std::string, std::vector<std::string>>& lists,
                                     const std::string& language) {
    // The fallback depends on the key alone: a language present with an empty list yields that
    // empty list, not the "en" one.
    auto found = lists.find(language);
    if (found == lists.end()) found = lists.find("en");
    return found == lists.end() ? std::vector<std::string>() : found->second;
}

}  // namespace

UpdateLogUrlControl::UpdateLogUrlControl() = default;
UpdateLogUrlControl::~UpdateLogUrlControl() = default;

rapidjson::Value UpdateLogUrlControl::Serialize(rapidjson::Document&) {
    return rapidjson::Value(rapidjson::kObjectType);
}

bool UpdateLogUrlControl::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject())
        throw SerializationException("Invalid json value", BV_ORIGIN("UpdateLogUrlControl::Unserialize"));
    const auto log = value.FindMember("upgradelog");
    if (log != value.MemberEnd()) DocumentTexts::TextListsOf(log->value, mUpgradeLogUrls);
    const auto version = value.FindMember("curversionNum");
    // The length is passed along so that text with an embedded NUL is kept whole.
    if (version != value.MemberEnd() && version->value.IsString())
        mCurVersionNum.assign(version->value.GetString(), version->value.GetStringLength());
    const auto promotion = value.FindMember("promotion1");
    if (promotion != value.MemberEnd()) DocumentTexts::TextListsOf(promotion->value, mPromotionUrls);
    return true;
}

std::vector<std::string> UpdateLogUrlControl::GetUpgradeLogUrls(const std::string& language) const {
    return ForLanguage(mUpgradeLogUrls, language);
}

std::vector<std::string> UpdateLogUrlControl::GetPromotionUrls(const std::string& language) const {
    return ForLanguage(mPromotionUrls, language);
}
