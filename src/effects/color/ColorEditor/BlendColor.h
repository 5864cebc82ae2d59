#pragma once
// A solid RGBA colour (components 0..255, not clamped) that the colour editor lays over or under
// the image with a blend mode when `enabled`. Compares exactly; no order, no arithmetic.

#include <cstdint>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/CustomSettingData.h"

class BlendColor : public CustomSettingData {
public:
    BlendColor() = default;
    BlendColor(const BlendColor&) = default;
    BlendColor& operator=(const BlendColor&) = default;
    ~BlendColor() override;

    bool operator==(const BlendColor& other) const {
        return r == other.r && g == other.g && b == other.b && a == other.a && enabled == other.enabled &&
               mode == other.mode && upper == other.upper;
    }
    bool operator!=(const BlendColor& other) const { return !(*this == other); }

    // {"r", "g", "b", "a", "enabled", "mode", "upper"}.
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // All seven members or nothing; an integer member that is not a 32-bit integer counts as
    // missing. The flags are true only for JSON true. Never throws.
    bool Unserialize(const rapidjson::Value& value) override;

    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    int32_t a = 0;
    bool enabled = false;
    int32_t mode = 0;
    bool upper = false;
};
