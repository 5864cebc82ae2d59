#pragma once
// The styled characters of a text preset, stored as one styled-text string.

#include "src/base/text/StyledChar.h"
#include "src/effects/titles/plugin/TextPresetObject.h"

class TextPresetChars : public TextPresetObject {
public:
    // False for a value that is not a string (or not valid UTF-8); an empty string keeps the chars.
    bool Read(const rapidjson::Value& json) override;
    void Write(rapidjson::Value& json, rapidjson::Document::AllocatorType& allocator) const override;

    brevanti::StyledText chars;
};
