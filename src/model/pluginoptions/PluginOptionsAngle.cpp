/*
 * Defines the angle option's destructor out of line; it adds no cleanup.
 */
#include "src/model/pluginoptions/PluginOptionsAngle.h"

PluginOptionsAngle::~PluginOptionsAngle() = default;
