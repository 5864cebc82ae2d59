#pragma once
// A rectangle: its left and top corner and its width and height, in the units of the setting that
// holds it (a shader reads the four in this order).

#include "src/model/effectmodel/Attribute/CustomSettingData.h"

class PixRect : public CustomSettingData {
public:
    PixRect() = default;
    PixRect(float x, float y, float w, float h) : x(x), y(y), w(w), h(h) {}
    PixRect(const PixRect&) = default;
    PixRect(PixRect&&) = default;
    PixRect& operator=(const PixRect&) = default;
    PixRect& operator=(PixRect&&) = default;
    ~PixRect() override;

    // {"x": number, "y": number, "w": number, "h": number}
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // Needs an object holding all four, else false and nothing changes; a part that is not a number
    // throws SerializationException.
    bool Unserialize(const rapidjson::Value& value) override;

    // Keyframed like a size: equal when all four agree, less when every component is, combined
    // componentwise.
    bool operator==(const PixRect& other) const {
        return x == other.x && y == other.y && w == other.w && h == other.h;
    }
    bool operator<(const PixRect& other) const {
        return x < other.x && y < other.y && w < other.w && h < other.h;
    }
    PixRect operator+(const PixRect& other) const {
        return PixRect(x + other.x, y + other.y, w + other.w, h + other.h);
    }
    PixRect operator-(const PixRect& other) const {
        return PixRect(x - other.x, y - other.y, w - other.w, h - other.h);
    }
    PixRect operator*(double factor) const {
        return PixRect(static_cast<float>(x * factor), static_cast<float>(y * factor),
                       static_cast<float>(w * factor), static_cast<float>(h * factor));
    }

    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};
