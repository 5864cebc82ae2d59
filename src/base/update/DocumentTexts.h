#pragma once
// What the readers of the service documents share: texts taken out of RapidJSON values.

#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

class DocumentTexts {
public:
    static std::string NameOf(const rapidjson::Value& name);
    // The text elements of an array, in order; empty for anything that is not an array.
    static std::vector<std::string> TextsOf(const rapidjson::Value& array);
    // For each member of an object whose value is an array with at least one text: name -> texts.
    // The first of a repeated name stays. Nothing for a value that is not an object.
    static void TextListsOf(const rapidjson::Value& object,
                            std::map<std::string, std::vector<std::string>>& out);
};
