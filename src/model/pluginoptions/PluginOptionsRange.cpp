/*
 * The destructor is defined out of line; ToJson is inherited.
 */
#include "src/model/pluginoptions/PluginOptionsRange.h"

PluginOptionsRange::~PluginOptionsRange() = default;
