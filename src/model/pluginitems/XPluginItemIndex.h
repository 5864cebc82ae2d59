#pragma once
// An index of plug-in items by uuid over one item set, which a host may keep to record the items
// (LUTs and the like) that saved effects use. Not thread-safe.

#include <map>
#include <memory>
#include <string>

class PluginItem;
class PluginItemSet;

class XPluginItemIndex {
public:
    explicit XPluginItemIndex(const PluginItemSet* set);

    // Stores a user item under its uuid; a null item, a shipped item or a taken uuid is ignored.
    void Add(const std::shared_ptr<PluginItem>& item);
    // The first item of the set (tabs in order, a tab's items before its groups') whose uuid is
    // exactly `name`; null when none is.
    std::shared_ptr<PluginItem> FindByName(const std::string& name) const;
    // The indexed item of a uuid, or null.
    std::shared_ptr<PluginItem> Find(const std::string& uuid) const;

private:
    const PluginItemSet* set;
    std::map<std::string, std::shared_ptr<PluginItem>> items;
};
