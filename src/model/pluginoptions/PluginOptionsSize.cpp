#include "plugins/options/PluginOptionsSize.h"

PluginOptionsSize::~PluginOptionsSize() = default;
