/*
 * Defines the item's destructor out of line, where PluginOptions is included too.
 */
#include "plugins/PluginResItem.h"

#include "plugins/PluginOptions.h"

PluginResItem::~PluginResItem() = default;
