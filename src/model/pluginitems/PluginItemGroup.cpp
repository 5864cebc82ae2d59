/*
 * Stores a group's name and a pointer back to its tab.
 */
#include "src/model/pluginitems/PluginItemGroup.h"

#include "src/model/pluginitems/PluginItem.h"

PluginItemGroup::PluginItemGroup(std::string groupName, PluginItemTab* owner)
    : name(std::move(groupName)), tab(owner) {}
