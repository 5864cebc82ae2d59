#include "Decoder/Attribute/SettingPreset.h"

SettingPreset::~SettingPreset() = default;
