#pragma once
// Horizontal and vertical scale factors, 1 by default.

#include "src/model/effectmodel/Attribute/CustomSettingData.h"

class Scale : public CustomSettingData {
public:
    Scale() = default;
    Scale(float scalex, float scaley) : scalex(scalex), scaley(scaley) {}
    Scale(const Scale&) = default;
    Scale(Scale&&) = default;
    Scale& operator=(const Scale&) = default;
    Scale& operator=(Scale&&) = default;
    ~Scale() override;

    // {"scalex": number, "scaley": number}
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // Each key optional; a missing key gives 1.
    bool Unserialize(const rapidjson::Value& value) override;

    float scalex = 1.0f;
    float scaley = 1.0f;
};
