/*
 * Defines the switch option's destructor out of line, without extra cleanup.
 */
#include "src/model/pluginoptions/PluginOptionsBool.h"

PluginOptionsBool::~PluginOptionsBool() = default;
