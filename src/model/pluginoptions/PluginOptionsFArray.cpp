#include "plugins/options/PluginOptionsFArray.h"

PluginOptionsFArray::~PluginOptionsFArray() = default;
