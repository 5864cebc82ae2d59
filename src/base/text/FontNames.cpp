/*
 * Searches a face's (name, language) pairs. HasLang accepts any language that begins with the tag,
 * while PickNameForLanguage compares whole tags and falls back step by step.
 */
#include "src/base/text/FontNames.h"

namespace brevanti {

bool FontNames::HasLang(int kind, const std::string& tag) const {
    if (languages.empty()) return false;
    const NamePairs& pairs = kind == FullNames ? fullNames : kind == FamilyNames ? familyNames : styleNames;
    for (const auto& pair : pairs) {
        // "zh" matches "zh-cn", but "zh-cn" does not match a plain "zh".
        if (pair.second.compare(0, tag.size(), tag) == 0) return true;
    }
    return false;
}

std::string PickNameForLanguage(const NamePairs& pairs, const std::string& tag) {
    if (pairs.empty()) return std::string();
    if (pairs.size() == 1) return pairs.front().first;
    const auto find = [&pairs](const std::string& language, std::string& out) {
        for (const auto& pair : pairs) {
            if (pair.second == language) {
                out = pair.first;
                return true;
            }
        }
        return false;
    };
    std::string name;
    if (tag.size() < 2) {
        // Without an English name a short tag goes on through the steps below.
        if (find("en", name)) return name;
    }
    if (tag == "zh-hans" && find("zh-cn", name)) return name;
    if (tag == "zh-hant") {
        // The order is the preference: a Hong Kong name wins over a Taiwan one.
        for (const char* candidate : {"zh-hk", "zh-sg", "zh-mo", "zh-tw"}) {
            if (find(candidate, name)) return name;
        }
    }
    if (find(tag, name)) return name;
    const size_t dash = tag.find('-');
    // "pt-br" tries "pt".
    if (tag.size() >= 3 && dash != std::string::npos && find(tag.substr(0, dash), name)) return name;
    return pairs.back().first;
}

}  // namespace brevanti
