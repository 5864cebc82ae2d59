#pragma once
// Base of the preset loaders: a plug-in item loader over the two item folders of one key (effect
// presets: a media attribute id, "/", an effect resource uuid) under two root folders. A root that
// is empty gives an empty folder, from which nothing is read. Loads its set on first use and keeps it.

#include <memory>
#include <string>

#include "src/model/pluginitems/PluginItemLoader.h"

class PluginItemSet;

class AttributePresetLoader : public PluginItemLoader {
public:
    AttributePresetLoader(std::string language, const std::string& rootFolderA,
                          const std::string& rootFolderB, std::string key);
    ~AttributePresetLoader() override;

    // The root, "/" and the key; empty for an empty root.
    static std::string ItemFolder(const std::string& root, const std::string& key);

    // The loader's item set, loaded on the first call and kept.
    PluginItemSet* GetItemSet();
    // Files the item as a user preset under "root.<group>[.<child>]" (an empty group is "default"),
    // writes its entity file and the user folder's arrangement. On failure the item is taken out
    // of the set again, so the set matches the files, and false is returned.
    bool AddItem(const std::shared_ptr<PluginItem>& item, const std::string& group, const std::string& child);

    const std::string& GetFolderA() const { return folder; }
    const std::string& GetFolderB() const { return userFolder; }
    const std::string& GetKey() const { return key; }

private:
    std::unique_ptr<PluginItemSet> itemSet;
    std::string key;
};
