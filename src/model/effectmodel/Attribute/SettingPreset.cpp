/*
 * Holds the out-of-line destructor of a single setting's preset.
 */
#include "src/model/effectmodel/Attribute/SettingPreset.h"

SettingPreset::~SettingPreset() = default;
