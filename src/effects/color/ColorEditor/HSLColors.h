#pragma once
// The ordered entries of the selective HSL adjustment. The list is stored and written in full;
// the renderer decides how many of them it applies.

#include <vector>

#include <rapidjson/document.h>

#include "src/model/effectmodel/Attribute/CustomSettingData.h"
#include "src/effects/color/ColorEditor/HSLColor.h"

class HSLColors : public CustomSettingData {
public:
    HSLColors() = default;
    HSLColors(const HSLColors&) = default;
    HSLColors(HSLColors&& other) noexcept : CustomSettingData(other), entries(std::move(other.entries)) {
        other.entries.clear();
    }
    HSLColors& operator=(const HSLColors&) = default;
    HSLColors& operator=(HSLColors&& other) noexcept {
        CustomSettingData::operator=(other);
        entries = std::move(other.entries);
        other.entries.clear();
        return *this;
    }
    ~HSLColors() override;

    // Same length and, in order, equal entries (`daultType` ignored).
    bool operator==(const HSLColors& other) const { return entries == other.entries; }
    bool operator!=(const HSLColors& other) const { return !(*this == other); }

    // An array of one 17-member object per entry.
    rapidjson::Value ToJson(rapidjson::Document& document) const override;
    // Anything but an array changes nothing. Elements that are not objects, lack a member or hold a
    // member that is not a 32-bit integer are skipped. Never throws.
    bool Unserialize(const rapidjson::Value& value) override;

    std::vector<HSLColor> entries;
};
