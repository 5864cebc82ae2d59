#pragma once
// Per-frame stabilisation trim ratios under a 64-bit frame key, kept in key order. Ordered
// lexicographically over (key, ratio).

#include <cstdint>
#include <map>

#include "src/model/effectmodel/Attribute/CustomSettingData.h"

class StabTrimRatios : public CustomSettingData {
public:
    StabTrimRatios() = default;
    StabTrimRatios(const StabTrimRatios&) = default;
    StabTrimRatios(StabTrimRatios&&) = default;
    StabTrimRatios& operator=(const StabTrimRatios&) = default;
    StabTrimRatios& operator=(StabTrimRatios&&) = default;
    ~StabTrimRatios() override;

    // {"StabTrimRatios": {"<key>": number, ...}} in ascending key order.
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // Adds or overwrites the entries named in "StabTrimRatios"; members that are not numbers are
    // skipped, entries not named stay. A bad key throws the standard conversion errors and changes
    // nothing.
    bool Unserialize(const rapidjson::Value& value) override;

    bool operator==(const StabTrimRatios& other) const { return ratios == other.ratios; }
    bool operator<(const StabTrimRatios& other) const { return ratios < other.ratios; }

    std::map<int64_t, float> ratios;
};
