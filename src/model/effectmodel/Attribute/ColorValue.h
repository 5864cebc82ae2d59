#pragma once
// An 8-bit RGBA colour. `ha` says whether the alpha channel is in effect; users of a colour whose
// `ha` is false treat it as opaque.

#include <cstdint>

#include "src/model/effectmodel/Attribute/CustomSettingData.h"

class ColorValue : public CustomSettingData {
public:
    ColorValue() = default;
    ColorValue(uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool ha = true) : r(r), g(g), b(b), a(a), ha(ha) {}
    // Each channel (to - from) * t + from in single precision, clamped to 0..255 and truncated;
    // `ha` from `from`.
    ColorValue(const ColorValue& from, const ColorValue& to, float t);
    ColorValue(const ColorValue&) = default;
    ColorValue(ColorValue&&) = default;
    ColorValue& operator=(const ColorValue&) = default;
    ColorValue& operator=(ColorValue&&) = default;
    ~ColorValue() override;

    // {"r", "g", "b", "a": integers, "ha": bool}
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // Needs an object holding all five keys, else false and nothing changes. Each channel takes
    // the low 8 bits of its integer.
    bool Unserialize(const rapidjson::Value& value) override;

    bool operator==(const ColorValue& other) const {
        return r == other.r && g == other.g && b == other.b && a == other.a && ha == other.ha;
    }
    // Every channel smaller; `ha` takes no part.
    bool operator<(const ColorValue& other) const {
        return r < other.r && g < other.g && b < other.b && a < other.a;
    }
    // Each channel saturates at 255; `ha` from the left operand.
    ColorValue operator+(const ColorValue& other) const;

    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
    bool ha = true;
};
