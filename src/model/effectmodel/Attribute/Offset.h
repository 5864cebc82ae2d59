#pragma once
// A polar offset: a distance and a direction in degrees. Built from Cartesian components the
// direction lies in (-180, 180] and keeps the sign of y, so ToPoint gives the point back.

#include "src/model/effectmodel/Attribute/CustomSettingData.h"
#include "src/foundation/utils/PairF.h"

class Offset : public CustomSettingData {
public:
    Offset() = default;
    // From Cartesian components; offsets shorter than about 0.014 collapse to zero.
    Offset(float x, float y);
    Offset(const Offset&) = default;
    Offset(Offset&&) = default;
    Offset& operator=(const Offset&) = default;
    Offset& operator=(Offset&&) = default;
    ~Offset() override;

    // The Cartesian point of the offset.
    PairF ToPoint() const;

    // {"dist": number, "angle": number}
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // Each key optional; a missing key gives 0.
    bool Unserialize(const rapidjson::Value& value) override;

    float dist = 0.0f;
    float angle = 0.0f;
};
