/*
 * The destructor is defined out of line; ToJson is inherited.
 */
#include "src/model/pluginoptions/PluginOptionsInt.h"

PluginOptionsInt::~PluginOptionsInt() = default;
