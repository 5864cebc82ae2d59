/*
 * Gives the exception class its out-of-line destructor, defined in one place.
 */
#include "src/host/plugins/PluginManagerException.h"

PluginManagerException::~PluginManagerException() = default;
