#pragma once
// The preset of one setting inside an effect preset: its name is the setting id, its value that
// setting's preset form.

#include "src/model/effectmodel/Attribute/AttributePreset.h"

class SettingPreset : public AttributePreset {
public:
    SettingPreset() = default;
    ~SettingPreset() override;
};
