#pragma once
// A clock time of hours, minutes and seconds as three whole numbers (a shader reads the three in
// this order). The parts are kept as given: 90 minutes stay 90 minutes.

#include <cstdint>

#include "src/model/effectmodel/Attribute/CustomSettingData.h"

class HHMMSS : public CustomSettingData {
public:
    HHMMSS() = default;
    HHMMSS(int32_t hours, int32_t minutes, int32_t seconds) : hh(hours), mm(minutes), ss(seconds) {}
    HHMMSS(const HHMMSS&) = default;
    HHMMSS(HHMMSS&&) = default;
    HHMMSS& operator=(const HHMMSS&) = default;
    HHMMSS& operator=(HHMMSS&&) = default;
    ~HHMMSS() override;

    // {"hh": integer, "mm": integer, "ss": integer}
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // Needs an object holding all three, else false and nothing changes; a part that is not a
    // 32-bit integer throws SerializationException.
    bool Unserialize(const rapidjson::Value& value) override;

    // The same three parts.
    bool operator==(const HHMMSS& other) const { return hh == other.hh && mm == other.mm && ss == other.ss; }
    // Earlier in total seconds.
    bool operator<(const HHMMSS& other) const { return TotalSeconds() < other.TotalSeconds(); }
    int64_t TotalSeconds() const { return int64_t{hh} * 3600 + int64_t{mm} * 60 + ss; }

    int32_t hh = 0;
    int32_t mm = 0;
    int32_t ss = 0;
};
