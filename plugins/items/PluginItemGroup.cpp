/*
 * Sets up a group from its name, taken by move, and its tab.
 */
#include "plugins/PluginItemGroup.h"

#include "plugins/PluginItem.h"

PluginItemGroup::PluginItemGroup(std::string groupName, PluginItemTab* owner)
    : name(std::move(groupName)), tab(owner) {}
