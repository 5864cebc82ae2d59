/*
 * Converts the characters to and from a single string by way of the styled-text parser and
 * formatter.
 */
#include "src/effects/titles/plugin/TextPresetChars.h"

#include <exception>

#include "src/base/text/StyledText.h"

bool TextPresetChars::Read(const rapidjson::Value& json) {
    if (!json.IsString()) return false;
    if (json.GetStringLength() == 0) return true;
    try {
        // The assignment happens only after parsing succeeds, so a throw leaves the old characters
        // in place.
        chars = brevanti::ParseStyledText(std::string(json.GetString(), json.GetStringLength()));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void TextPresetChars::Write(rapidjson::Value& json, rapidjson::Document::AllocatorType& allocator) const {
    const std::string text = brevanti::FormatStyledText(chars);
    // Copies the text, which is a local that ends with this call.
    json.SetString(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}
