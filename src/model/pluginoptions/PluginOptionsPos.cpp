#include "plugins/options/PluginOptionsPos.h"

PluginOptionsPos::~PluginOptionsPos() = default;
