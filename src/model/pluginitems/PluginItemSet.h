#pragma once
// The catalogue of one kind of plug-in item read from a shipped and a user folder: tabs holding
// items and groups, and the localised label tables. Not thread-safe: filled by one loader, then
// read; AddItem and saving change it.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class PluginItem;
class PluginItemTab;

class PluginItemSet {
public:
    using TextTable = std::map<std::string, std::string>;

    PluginItemSet(std::string folder, std::string userFolder);
    ~PluginItemSet();
    PluginItemSet(const PluginItemSet&) = delete;
    PluginItemSet& operator=(const PluginItemSet&) = delete;

    // Tabs in order; in a tab its own items first, then each group's items. Stops at the first
    // call that returns true; true when one did.
    bool ForEachItem(const std::function<bool(const std::shared_ptr<PluginItem>&)>& function) const;
    // The first item whose name equals `name` exactly; null (with an INFO line) when none does.
    std::shared_ptr<PluginItem> FindEffectItem(const std::string& name) const;
    // The label of `key` in the table `id`, else in the shared table, else the key itself.
    std::string GetText(const std::string& id, const std::string& key) const;
    // The label of `key` from the first table holding it, else the key itself.
    std::string GetDefaultText(const std::string& key) const;
    // Places the item at "root.<tab>[.<group>]" (names ignoring case; empty parts dropped),
    // creating the tab or group when `create` is set. False when the path has fewer than two
    // parts or a tab or group is missing without `create`. The item keeps any earlier place.
    bool AddItem(const std::shared_ptr<PluginItem>& item, const std::string& path, bool create);

    // Writes "<folder>/configure.json" (pretty, four spaces) listing every tab with its items
    // (only user items with `onlyUser`), saving user items first with `saveUser` and moving each
    // listed item's files into "<folder>/entity" with `moveFiles`. False when the folder is empty or
    // cannot be made, or the write failed (the old file stays whole).
    bool SaveConfigure(const std::string& folder, bool onlyUser, bool moveFiles, bool saveUser);

    // The tab named exactly `name`, appended at the end when there is none.
    PluginItemTab* FindOrAddTab(const std::string& name);
    // Adds a label table unless one of that id exists; false when it was dropped.
    bool AddTranslations(const std::string& id, TextTable table);

    const std::string& GetFolder() const { return folder; }
    const std::string& GetUserFolder() const { return userFolder; }
    const std::vector<std::unique_ptr<PluginItemTab>>& GetTabs() const { return tabs; }
    const std::map<std::string, TextTable>& GetTranslations() const { return translations; }

    static constexpr const char* kSharedTable = "placeholder";

private:
    std::string folder;
    std::string userFolder;
    std::vector<std::unique_ptr<PluginItemTab>> tabs;
    std::map<std::string, TextTable> translations;
};
