/*
 * The destructor is defined out of line; ToJson is inherited.
 */
#include "src/model/pluginoptions/PluginOptionsTime.h"

PluginOptionsTime::~PluginOptionsTime() = default;
