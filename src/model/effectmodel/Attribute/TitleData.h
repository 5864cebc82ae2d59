#pragma once
// The rich text of a title with its fill gradient. The characters are stored in JSON as one
// styled-text string. Copies copy the characters and stops; a move hands them over.

#include <cstdint>

#include "src/model/effectmodel/Attribute/CustomSettingData.h"
#include "src/model/effectmodel/Attribute/GradientStop.h"
#include "src/base/text/StyledChar.h"

class TitleData : public CustomSettingData {
public:
    TitleData() = default;
    TitleData(const TitleData&) = default;
    TitleData(TitleData&&) = default;
    TitleData& operator=(const TitleData&) = default;
    TitleData& operator=(TitleData&&) = default;
    ~TitleData() override;

    // {"chars": styled text, "gradient": gradient text, "lbl": bool, "ctype": integer, "angle": number}
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // Missing keys: no characters, kind 0, angle 0, lbl true; an empty gradient is reset. Text
    // that is not valid UTF-8 throws SerializationException.
    bool Unserialize(const rapidjson::Value& value) override;

    // Every character with every style member (the font by identity), then the fill.
    bool operator==(const TitleData& other) const {
        return chars == other.chars && lbl == other.lbl && ctype == other.ctype && angle == other.angle &&
               gradient == other.gradient;
    }
    bool operator<(const TitleData&) const { return false; }

    brevanti::StyledText chars;
    int32_t ctype = 0;
    Gradient gradient;
    float angle = 0.0f;
    bool lbl = true;
};
