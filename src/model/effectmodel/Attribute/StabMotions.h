#pragma once
// Per-frame stabilisation motions: nine numbers (a 3x3 transform) under a 64-bit frame key,
// kept in key order. Ordered lexicographically over (key, numbers).

#include <array>
#include <cstdint>
#include <map>

#include "src/model/effectmodel/Attribute/CustomSettingData.h"

class StabMotions : public CustomSettingData {
public:
    using Motion = std::array<float, 9>;

    StabMotions() = default;
    StabMotions(const StabMotions&) = default;
    StabMotions(StabMotions&&) = default;
    StabMotions& operator=(const StabMotions&) = default;
    StabMotions& operator=(StabMotions&&) = default;
    ~StabMotions() override;

    // {"StabMotions": {"<key>": [nine numbers], ...}} in ascending key order.
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // Adds or overwrites the entries named in "StabMotions" (the first nine numbers of each array;
    // a new entry starts as nine zeros); entries not named stay. A bad key throws the standard
    // conversion errors, a wrong kind SerializationException; either way nothing changes.
    bool Unserialize(const rapidjson::Value& value) override;

    bool operator==(const StabMotions& other) const { return motions == other.motions; }
    bool operator<(const StabMotions& other) const { return motions < other.motions; }

    std::map<int64_t, Motion> motions;
};
