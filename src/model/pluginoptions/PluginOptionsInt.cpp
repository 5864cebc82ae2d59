#include "plugins/options/PluginOptionsInt.h"

PluginOptionsInt::~PluginOptionsInt() = default;
