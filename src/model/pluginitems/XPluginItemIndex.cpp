/*
 * Offers two separate lookups by uuid: Find sees only what Add has recorded, while FindByName
 * walks the whole set and also finds shipped items and ones never added.
 */
#include "src/model/pluginitems/XPluginItemIndex.h"

#include "src/model/pluginitems/PluginItem.h"
#include "src/model/pluginitems/PluginItemSet.h"

XPluginItemIndex::XPluginItemIndex(const PluginItemSet* itemSet) : set(itemSet) {}

void XPluginItemIndex::Add(const std::shared_ptr<PluginItem>& item) {
    if (!item || !item->isUser) return;
    // emplace leaves an existing entry alone, so the first item stored under a uuid stays.
    items.emplace(item->uuid, item);
}

std::shared_ptr<PluginItem> XPluginItemIndex::FindByName(const std::string& name) const {
    std::shared_ptr<PluginItem> found;
    if (!set) return found;
    set->ForEachItem([&](const std::shared_ptr<PluginItem>& item) {
        // False continues the walk, true ends it at the first match.
        if (item->uuid != name) return false;
        found = item;
        return true;
    });
    return found;
}

std::shared_ptr<PluginItem> XPluginItemIndex::Find(const std::string& uuid) const {
    auto entry = items.find(uuid);
    return entry == items.end() ? nullptr : entry->second;
}
