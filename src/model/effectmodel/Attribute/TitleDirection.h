/*
 * Wraps a single integer code as a setting value that can be compared, ordered and stored as JSON.
 */
#pragma once
// The direction code of a title's text.

#include <cstdint>

#include "src/model/effectmodel/Attribute/CustomSettingData.h"

class TitleDirection : public CustomSettingData {
public:
    TitleDirection() = default;
    // Explicit, so a plain integer is not silently turned into a setting.
    explicit TitleDirection(int32_t dir) : dir(dir) {}
    TitleDirection(const TitleDirection&) = default;
    TitleDirection(TitleDirection&&) = default;
    TitleDirection& operator=(const TitleDirection&) = default;
    TitleDirection& operator=(TitleDirection&&) = default;
    ~TitleDirection() override;

    // {"dir": integer}
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // A missing "dir" gives 0.
    bool Unserialize(const rapidjson::Value& value) override;

    bool operator==(const TitleDirection& other) const { return dir == other.dir; }
    // Orders by the same member that equality tests, so two values of which neither is less are
    // equal.
    bool operator<(const TitleDirection& other) const { return dir < other.dir; }

    int32_t dir = 0;
};
