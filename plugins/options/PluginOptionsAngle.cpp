/*
 * Defines the angle option's destructor out of line, with the default cleanup.
 */
#include "plugins/PluginOptionsAngle.h"

PluginOptionsAngle::~PluginOptionsAngle() = default;
