/*
 * The destructor is defined out of line; ToJson is inherited.
 */
#include "src/model/pluginoptions/PluginOptionsPos.h"

PluginOptionsPos::~PluginOptionsPos() = default;
