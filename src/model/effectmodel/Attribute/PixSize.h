#pragma once
// A width and height, with the flag that keeps their ratio when one of them changes.

#include "src/model/effectmodel/Attribute/CustomSettingData.h"

class PixSize : public CustomSettingData {
public:
    PixSize() = default;
    PixSize(float w, float h, bool keep = true) : w(w), h(h), keep(keep) {}
    PixSize(const PixSize&) = default;
    PixSize(PixSize&&) = default;
    PixSize& operator=(const PixSize&) = default;
    PixSize& operator=(PixSize&&) = default;
    ~PixSize() override;

    // {"w": number, "h": number, "keep": bool}
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // Needs an object holding "w" and "h", else false and nothing changes; a missing "keep" gives
    // true.
    bool Unserialize(const rapidjson::Value& value) override;

    // Keyframed like a position: equal when all three agree, combined componentwise (keep from the left).
    bool operator==(const PixSize& other) const { return w == other.w && h == other.h && keep == other.keep; }
    bool operator<(const PixSize& other) const { return w < other.w && h < other.h; }
    PixSize operator+(const PixSize& other) const { return PixSize(w + other.w, h + other.h, keep); }
    PixSize operator-(const PixSize& other) const { return PixSize(w - other.w, h - other.h, keep); }
    PixSize operator*(double factor) const {
        return PixSize(static_cast<float>(w * factor), static_cast<float>(h * factor), keep);
    }

    float w = 0.0f;
    float h = 0.0f;
    bool keep = true;
};
