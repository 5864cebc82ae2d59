/*
 * Keeps the tree of tabs, groups and items together with the label tables, and writes the tree
 * back as an arrangement file. The set owns its tabs and the tabs own their groups, with plain
 * pointers leading back up, while items are shared. The loader fills it through FindOrAddTab and
 * AddTranslations; AddItem places single items later by a dotted path. SaveConfigure walks the
 * same tree, saving or moving item files on the way, and writes the arrangement last.
 */
#include "src/model/pluginitems/PluginItemSet.h"

#include <strings.h>

#include "src/model/pluginitems/PluginItem.h"
#include "src/model/pluginitems/PluginItemGroup.h"
#include "src/model/pluginitems/PluginItemTab.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileException.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

PluginItemSet::PluginItemSet(std::string firstFolder, std::string secondFolder)
    : folder(std::move(firstFolder)), userFolder(std::move(secondFolder)) {}

PluginItemSet::~PluginItemSet() = default;

// Visits a tab's own items, then those of its groups, before the next tab, and stops with true as
// soon as the function returns true. The function must not add or remove tabs, groups or items,
// since that would invalidate the running loops.
bool PluginItemSet::ForEachItem(
    const std::function<bool(const std::shared_ptr<PluginItem>&)>& function) const {
    if (!function) return false;
    for (const auto& tab : tabs) {
        for (const auto& item : tab->items) {
            if (function(item)) return true;
        }
        for (const auto& group : tab->groups) {
            for (const auto& item : group->items) {
                if (function(item)) return true;
            }
        }
    }
    return false;
}

std::shared_ptr<PluginItem> PluginItemSet::FindEffectItem(const std::string& name) const {
    std::shared_ptr<PluginItem> found;
    ForEachItem([&](const std::shared_ptr<PluginItem>& item) {
        // Names are compared exactly, case included, and the first match in visiting order wins
        // when several items share a name.
        if (item->name != name) return false;
        found = item;
        return true;
    });
    if (!found) LOG_INFO("could not find effect item:%s", name.c_str());
    return found;
}

std::string PluginItemSet::GetText(const std::string& id, const std::string& key) const {
    if (translations.empty()) return key;
    if (id.empty()) return GetDefaultText(key);
    // For id "blur" and key "Radius" the table "blur" is tried first, then the shared table, and
    // if neither has the key the result is "Radius" itself.
    for (const std::string& tableId : {id, std::string(kSharedTable)}) {
        auto table = translations.find(tableId);
        if (table == translations.end()) continue;
        auto text = table->second.find(key);
        if (text != table->second.end()) return text->second;
    }
    return key;
}

// Searches every table, so for a key found in several of them the answer depends on the order in
// which the tables are iterated.
std::string PluginItemSet::GetDefaultText(const std::string& key) const {
    for (const auto& [tableId, table] : translations) {
        auto text = table.find(key);
        if (text != table.end()) return text->second;
    }
    return key;
}

bool PluginItemSet::AddItem(const std::shared_ptr<PluginItem>& item, const std::string& path, bool create) {
    if (!item) return false;
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty pieces are dropped: "a..b" gives "a" and "b". At the last piece dot becomes the path's
    // length, so start passes it and the loop ends.
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        if (dot == std::string::npos) dot = path.size();
        if (dot > start) parts.push_back(path.substr(start, dot - start));
        start = dot + 1;
    }
    // The first piece is not used for the lookup: in "Video.Blur.Soft" the tab is "Blur" and the
    // group "Soft". Pieces after the third are ignored.
    if (parts.size() < 2) return false;
    // Look the tab and group up before creating anything, so a refused path adds nothing.
    PluginItemTab* tab = nullptr;
    for (const auto& candidate : tabs) {
        // Case is ignored here, unlike in FindOrAddTab, so "blur" finds a tab named "Blur" and
        // does not create a second one.
        if (strcasecmp(candidate->name.c_str(), parts[1].c_str()) == 0) {
            tab = candidate.get();
            break;
        }
    }
    if (!tab && !create) return false;
    PluginItemGroup* group = nullptr;
    if (parts.size() >= 3) {
        // Without a tab there can be no group yet, so group stays null and both are created below
        // if allowed.
        if (tab) group = tab->FindGroupNoCase(parts[2]);
        if (!group && !create) return false;
    }
    if (!tab) {
        // A new tab takes its name from the path as written. The raw pointer stays good when the
        // vector grows, because only the owning pointers move.
        tabs.push_back(std::make_unique<PluginItemTab>(parts[1], this));
        tab = tabs.back().get();
    }
    if (parts.size() == 2) {
        tab->items.push_back(item);
        // One pointer is set and the other cleared, here and in the group case, so an item placed
        // earlier does not keep a stale second owner.
        item->tab = tab;
        item->group = nullptr;
        return true;
    }
    if (!group) {
        tab->groups.push_back(std::make_unique<PluginItemGroup>(parts[2], tab));
        group = tab->groups.back().get();
    }
    group->items.push_back(item);
    item->group = group;
    item->tab = nullptr;
    return true;
}

// Matches the name exactly and returns a pointer the set still owns; the new tab gets the set as
// its back pointer.
PluginItemTab* PluginItemSet::FindOrAddTab(const std::string& name) {
    for (auto& tab : tabs) {
        if (tab->name == name) return tab.get();
    }
    tabs.push_back(std::make_unique<PluginItemTab>(name, this));
    return tabs.back().get();
}

// The first table under an id stays: a later one is dropped whole, with false as the result, and
// its keys are not merged.
bool PluginItemSet::AddTranslations(const std::string& id, TextTable table) {
    return translations.emplace(id, std::move(table)).second;
}

bool PluginItemSet::SaveConfigure(const std::string& target, bool onlyUser, bool moveFiles, bool saveUser) {
    if (target.empty()) return false;
    diropt::CreateDirectories(target);
    std::string entityFolder = target + "/entity";
    diropt::CreateDirectories(entityFolder);
    if (!diropt::IsDirectory(target) || !diropt::IsDirectory(entityFolder)) return false;

    rapidjson::Document document(rapidjson::kArrayType);
    auto& allocator = document.GetAllocator();
    // Copies names and uuids into the document; the fixed words such as "type" are literals and
    // are stored by reference.
    auto text = [&allocator](const std::string& s) {
        return rapidjson::Value(s.c_str(), static_cast<rapidjson::SizeType>(s.size()), allocator);
    };
    // A user item whose own file could not be written is still listed (an older file of it may be
    // there), but the save as a whole is reported as failed: the caller's new preset would otherwise
    // be announced as saved and be missing at the next start.
    bool itemsSaved = true;
    auto children = [&](const std::vector<std::shared_ptr<PluginItem>>& items) {
        rapidjson::Value child(rapidjson::kArrayType);
        for (const auto& item : items) {
            if (onlyUser && !item->isUser) continue;
            // The loop goes on after a failed save, so one bad item does not keep the others from
            // being written.
            if (saveUser && item->isUser && !item->Save()) {
                LOG_INFO("preset not saved: %s", item->uuid.c_str());
                itemsSaved = false;
            }
            // Moving comes after saving because Save sets the path that MoveFilesTo works from; an
            // item with an empty path would be left where it is.
            if (moveFiles) item->MoveFilesTo(entityFolder);
            rapidjson::Value reference(rapidjson::kObjectType);
            reference.AddMember("type", "res", allocator);
            // The reference holds the uuid, which matches the file name "<uuid>.json" that Save
            // and MoveFilesTo use, so the loader can find the entity again.
            reference.AddMember("res", text(item->uuid), allocator);
            child.PushBack(reference, allocator);
        }
        return child;
    };
    for (const auto& tab : tabs) {
        rapidjson::Value object(rapidjson::kObjectType);
        object.AddMember("type", "tab", allocator);
        // The name is written as a plain string, which the loader takes as it is in any language.
        object.AddMember("title", text(tab->name), allocator);
        rapidjson::Value child = children(tab->items);
        // A tab without listed items gets no "child" member, while a group gets one even when it
        // is empty.
        if (!child.Empty()) object.AddMember("child", child, allocator);
        rapidjson::Value groupArray(rapidjson::kArrayType);
        for (const auto& group : tab->groups) {
            rapidjson::Value groupObject(rapidjson::kObjectType);
            groupObject.AddMember("type", "group", allocator);
            groupObject.AddMember("title", text(group->name), allocator);
            groupObject.AddMember("child", children(group->items), allocator);
            groupArray.PushBack(groupObject, allocator);
        }
        object.AddMember("group", groupArray, allocator);
        document.PushBack(object, allocator);
    }
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    std::string path = target + "/configure.json";
    try {
        // Written after the item files were dealt with, so the arrangement does not replace the
        // old one before the entities it names have been handled.
        FileOperations::WriteFileAtomically(path, buffer.GetString(), buffer.GetSize());
    } catch (const FileOperations::FileException& e) {
        LOG_INFO("arrangement not saved: %s (%s)", path.c_str(), e.what());
        return false;
    }
    // Can be false although the arrangement itself was written, when a user item's own save
    // failed.
    return itemsSaved;
}
