#include "plugins/options/PluginOptionsIArray.h"

PluginOptionsIArray::~PluginOptionsIArray() = default;
