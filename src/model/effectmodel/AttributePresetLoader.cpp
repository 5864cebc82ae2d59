/*
 * Loads the presets of one key from two folders and files new user presets among them. GetItemSet
 * loads the set on demand, and AddItem goes through it, so a preset can be added without loading
 * first. AddItem changes the set in memory, then writes to disk, and undoes the change in memory
 * if writing fails.
 */
#include "src/model/effectmodel/AttributePresetLoader.h"

#include <algorithm>
#include <utility>

#include "src/model/pluginitems/PluginItem.h"
#include "src/model/pluginitems/PluginItemGroup.h"
#include "src/model/pluginitems/PluginItemSet.h"
#include "src/model/pluginitems/PluginItemTab.h"

// The base class is initialised first and needs presetKey for both folders, so the key is moved
// only afterwards.
AttributePresetLoader::AttributePresetLoader(std::string language, const std::string& rootFolderA,
                                             const std::string& rootFolderB, std::string presetKey)
    : PluginItemLoader(std::move(language), ItemFolder(rootFolderA, presetKey),
                       ItemFolder(rootFolderB, presetKey)),
      key(std::move(presetKey)) {}

AttributePresetLoader::~AttributePresetLoader() = default;

std::string AttributePresetLoader::ItemFolder(const std::string& root, const std::string& key) {
    // Without this test an empty root would give "/" plus the key, a path at the root of the file
    // system.
    if (root.empty()) return {};
    return root + "/" + key;
}

PluginItemSet* AttributePresetLoader::GetItemSet() {
    // The loader owns the set and callers get a plain pointer. If LoadAll returns null, the next
    // call tries again.
    if (!itemSet) itemSet = LoadAll();
    return itemSet.get();
}

bool AttributePresetLoader::AddItem(const std::shared_ptr<PluginItem>& item, const std::string& group,
                                    const std::string& child) {
    if (!item) return false;
    PluginItemSet* set = GetItemSet();
    if (!set) return false;
    // Group "Motion" with child "Fast" gives "root.Motion.Fast"; two empty names give
    // "root.default".
    std::string path = "root." + (group.empty() ? std::string("default") : group);
    if (!child.empty()) path += "." + child;
    item->isUser = true;
    if (!set->AddItem(item, path, true)) return false;
    // The arrangement is written only after the item itself has been saved.
    bool saved = item->Save() && set->SaveConfigure(userFolder, true, true, false);
    if (!saved) {
        // Take the item out again; an empty tab or group made for it stays (it is written harmlessly).
        auto remove = [&item](std::vector<std::shared_ptr<PluginItem>>& items) {
            items.erase(std::remove(items.begin(), items.end(), item), items.end());
        };
        // The tab and group pointers lead to the lists holding the item, so they are cleared only
        // after it has been removed from both.
        if (item->tab) remove(item->tab->items);
        if (item->group) remove(item->group->items);
        item->tab = nullptr;
        item->group = nullptr;
    }
    return saved;
}
