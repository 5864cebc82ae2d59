#include "plugins/options/PluginResItem.h"

#include "plugins/options/PluginOptions.h"

PluginResItem::~PluginResItem() = default;
