/*
 * Looks up and creates the groups of one tab by scanning them in insertion order; a missing name
 * appends a group in the exact search and changes nothing in the case-blind one.
 */
#include "src/model/pluginitems/PluginItemTab.h"

#include <strings.h>

#include "src/model/pluginitems/PluginItem.h"
#include "src/model/pluginitems/PluginItemGroup.h"

PluginItemTab::PluginItemTab(std::string tabName, PluginItemSet* owner)
    : name(std::move(tabName)), set(owner) {}

PluginItemTab::~PluginItemTab() = default;

PluginItemGroup* PluginItemTab::FindOrAddGroup(const std::string& groupName) {
    for (auto& group : groups) {
        if (group->name == groupName) return group.get();
    }
    // Each group is its own heap object, so pointers returned earlier stay valid when the vector
    // grows.
    groups.push_back(std::make_unique<PluginItemGroup>(groupName, this));
    return groups.back().get();
}

PluginItemGroup* PluginItemTab::FindGroupNoCase(const std::string& groupName) const {
    for (const auto& group : groups) {
        if (strcasecmp(group->name.c_str(), groupName.c_str()) == 0) return group.get();
    }
    return nullptr;
}
