#pragma once
// A top-level tab of a plug-in item set: items placed directly in it, then its groups.

#include <memory>
#include <string>
#include <vector>

class PluginItem;
class PluginItemGroup;
class PluginItemSet;

class PluginItemTab {
public:
    PluginItemTab(std::string name, PluginItemSet* set);
    ~PluginItemTab();

    // The group named exactly `groupName`, appended at the end when there is none.
    PluginItemGroup* FindOrAddGroup(const std::string& groupName);
    // The first group whose name equals `groupName` ignoring case, or null.
    PluginItemGroup* FindGroupNoCase(const std::string& groupName) const;

    std::string name;
    std::vector<std::unique_ptr<PluginItemGroup>> groups;
    std::vector<std::shared_ptr<PluginItem>> items;
    PluginItemSet* set = nullptr;  // the owning set
};
