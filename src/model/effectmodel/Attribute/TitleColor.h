#pragma once
// The fill of a title: a kind code, a solid colour, a gradient with its angle. Copies copy the
// stops; a move hands them over. Read from JSON a fill always has a gradient (black to white when
// none is given) and a missing colour is opaque white.

#include <cstdint>

#include "src/model/effectmodel/Attribute/CustomSettingData.h"
#include "src/model/effectmodel/Attribute/GradientStop.h"

namespace brevanti {
struct TextPresetAttris;
}

class TitleColor : public CustomSettingData {
public:
    TitleColor() = default;
    TitleColor(const TitleColor&) = default;
    TitleColor(TitleColor&&) = default;
    TitleColor& operator=(const TitleColor&) = default;
    TitleColor& operator=(TitleColor&&) = default;
    ~TitleColor() override;

    // {"color": "#AARRGGBB", "lbl": bool, "gradient": gradient text, "ctype": integer, "angle": number}
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // Missing keys: colour 0xFFFFFFFF, kind 0, angle 0, lbl true; an empty gradient is reset.
    bool Unserialize(const rapidjson::Value& value) override;

    bool operator==(const TitleColor& other) const {
        return color == other.color && lbl == other.lbl && ctype == other.ctype && angle == other.angle &&
               gradient == other.gradient;
    }
    bool operator<(const TitleColor&) const { return false; }

    int32_t ctype = 0;
    uint32_t color = 0;
    Gradient gradient;
    float angle = 0.0f;
    bool lbl = true;

protected:
    void WriteMembers(rapidjson::Value& object, rapidjson::Document& document) const;
};

// The fill of a text preset as a TitleColor. Unlike the JSON reader, an empty gradient text stays
// empty.
TitleColor MakeTitleColor(const brevanti::TextPresetAttris& record);
