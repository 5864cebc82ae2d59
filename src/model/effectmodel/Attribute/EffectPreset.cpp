/*
 * Expands an effect preset's JSON object into one named preset per member.
 */
#include "src/model/effectmodel/Attribute/EffectPreset.h"

#include "src/model/effectmodel/Attribute/SettingPreset.h"

EffectPreset::~EffectPreset() = default;

const std::vector<std::shared_ptr<SettingPreset>>& EffectPreset::GetSettingPresets() {
    // An empty list doubles as the "not built yet" mark, so later calls skip the loop once it has
    // entries.
    if (settingPresets.empty() && GetPresetValue().IsObject()) {
        for (const auto& member : GetPresetValue().GetObject()) {
            auto preset = std::make_shared<SettingPreset>();
            // Passing the length keeps names containing zero bytes whole.
            preset->name.assign(member.name.GetString(), member.name.GetStringLength());
            preset->SelectPresetValue(member.value);
            settingPresets.push_back(std::move(preset));
        }
    }
    return settingPresets;
}
