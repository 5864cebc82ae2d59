#pragma once
// A stored preset of a whole effect: its name is the uuid of the effect kind's resource, its value
// one member per setting id. The setting presets are split off the value on first use and kept.

#include <memory>
#include <vector>

#include "src/model/effectmodel/Attribute/AttributePreset.h"

class SettingPreset;

class EffectPreset : public AttributePreset {
public:
    EffectPreset() = default;
    ~EffectPreset() override;

    // The setting presets, built once from the value's members in order (none for a value that is
    // not an object).
    const std::vector<std::shared_ptr<SettingPreset>>& GetSettingPresets();

private:
    std::vector<std::shared_ptr<SettingPreset>> settingPresets;
};
