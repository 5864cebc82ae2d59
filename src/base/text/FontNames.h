#pragma once
// A face's names per language as fontconfig reports them, and the languages it supports.

#include <string>
#include <utility>
#include <vector>

namespace brevanti {

// (name, language) pairs.
using NamePairs = std::vector<std::pair<std::string, std::string>>;

class FontNames {
public:
    enum Kind { FullNames = 0, FamilyNames = 1, StyleNames = 2 };

    // True when the face reports a supported language and some pair of the kind has a language
    // beginning with `tag`.
    bool HasLang(int kind, const std::string& tag) const;

    NamePairs fullNames;
    NamePairs familyNames;
    NamePairs styleNames;
    std::vector<std::string> languages;
};

// The name for the language tag: exact tag, Chinese script variants, the tag's base language,
// else the last pair; "en" for tags shorter than two characters; "" without pairs.
std::string PickNameForLanguage(const NamePairs& pairs, const std::string& tag);

}  // namespace brevanti
