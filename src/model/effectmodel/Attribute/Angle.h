#pragma once
// An angle in degrees, written as a bare JSON number. Compared and combined in single precision;
// scaling by a double is done in double and rounded once.

#include "src/model/effectmodel/Attribute/CustomSettingData.h"

class Angle : public CustomSettingData {
public:
    Angle() = default;
    explicit Angle(float degrees) : degrees(degrees) {}
    Angle(const Angle&) = default;
    Angle(Angle&&) = default;
    Angle& operator=(const Angle&) = default;
    Angle& operator=(Angle&&) = default;
    ~Angle() override;

    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // The value itself must be a JSON number.
    bool Unserialize(const rapidjson::Value& value) override;

    // Exact: a NaN is equal to nothing.
    bool operator==(const Angle& other) const { return degrees == other.degrees; }
    bool operator<(const Angle& other) const { return degrees < other.degrees; }
    Angle operator+(const Angle& other) const { return Angle(degrees + other.degrees); }
    Angle operator-(const Angle& other) const { return Angle(degrees - other.degrees); }
    Angle operator*(double factor) const { return Angle(static_cast<float>(degrees * factor)); }

    float degrees = 0.0f;
};
