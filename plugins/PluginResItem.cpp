/*
 * Defines the resource item's destructor out of line, with the default cleanup.
 */
#include "plugins/PluginResItem.h"

PluginResItem::~PluginResItem() = default;
