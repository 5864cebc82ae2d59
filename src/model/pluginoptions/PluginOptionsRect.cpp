#include "plugins/options/PluginOptionsRect.h"

PluginOptionsRect::~PluginOptionsRect() = default;
