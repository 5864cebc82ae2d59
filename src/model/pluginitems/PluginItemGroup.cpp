#include "plugins/items/PluginItemGroup.h"

#include "plugins/items/PluginItem.h"

PluginItemGroup::PluginItemGroup(std::string groupName, PluginItemTab* owner)
    : name(std::move(groupName)), tab(owner) {}
