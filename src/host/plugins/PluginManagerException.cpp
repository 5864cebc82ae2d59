#include "plugins/PluginManagerException.h"

PluginManagerException::~PluginManagerException() = default;
