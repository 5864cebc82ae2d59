/*
 * Holds the out-of-line definition of the preset's defaulted virtual-style cleanup.
 */
#include "pluginbase/Attribute/SettingPreset.h"

SettingPreset::~SettingPreset() = default;
