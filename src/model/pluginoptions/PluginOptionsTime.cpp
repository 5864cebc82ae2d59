#include "plugins/options/PluginOptionsTime.h"

PluginOptionsTime::~PluginOptionsTime() = default;
