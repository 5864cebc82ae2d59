#include "plugins/options/PluginOptionsRange.h"

PluginOptionsRange::~PluginOptionsRange() = default;
