#include "plugins/options/PluginOptionsAngle.h"

PluginOptionsAngle::~PluginOptionsAngle() = default;
