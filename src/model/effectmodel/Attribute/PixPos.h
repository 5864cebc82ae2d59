#pragma once
// A position as fractions of the canvas, centre by default. Keyframed with linear interpolation,
// so it adds, subtracts and scales.

#include "src/model/effectmodel/Attribute/CustomSettingData.h"

class PixPos : public CustomSettingData {
public:
    PixPos() = default;
    PixPos(float x, float y) : x(x), y(y) {}
    PixPos(const PixPos&) = default;
    PixPos(PixPos&&) = default;
    PixPos& operator=(const PixPos&) = default;
    PixPos& operator=(PixPos&&) = default;
    ~PixPos() override;

    // {"x": number, "y": number}
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // Needs an object holding both keys, else false and nothing changes.
    bool Unserialize(const rapidjson::Value& value) override;

    bool operator==(const PixPos& other) const { return x == other.x && y == other.y; }
    bool operator<(const PixPos& other) const { return x < other.x && y < other.y; }
    PixPos operator+(const PixPos& other) const { return PixPos(x + other.x, y + other.y); }
    PixPos operator-(const PixPos& other) const { return PixPos(x - other.x, y - other.y); }
    PixPos operator*(double factor) const {
        return PixPos(static_cast<float>(x * factor), static_cast<float>(y * factor));
    }

    float x = 0.5f;
    float y = 0.5f;
};
