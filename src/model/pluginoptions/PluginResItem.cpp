/*
 * Defines the destructor where PluginOptions is a complete type.
 */
#include "src/model/pluginoptions/PluginResItem.h"

#include "src/model/pluginoptions/PluginOptions.h"

PluginResItem::~PluginResItem() = default;
