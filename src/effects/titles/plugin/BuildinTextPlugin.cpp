/*
 * Starts up the built-in text plug-in for a host and serves the host's later create and destroy
 * calls. Initialisation asks the host for its text folders, starts the background font scan, loads
 * the style items into a shared set, registers one record per item and finally requests the text
 * presets. Each record carries the same two callbacks, so the item name alone tells the create
 * callback which style to look up. A missing host or a failed folder query ends initialisation
 * before any font scan or registration.
 */
#include "src/effects/titles/plugin/BuildinTextPlugin.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "src/foundation/log/CLog.h"
#include "src/model/pluginitems/HostServiceRecords.h"
#include "src/model/pluginitems/PluginItemSet.h"
#include "src/model/pluginitems/PluginRegistration.h"
#include "src/base/text/FontList.h"
#include "src/effects/titles/plugin/TextPlugin.h"
#include "src/effects/titles/plugin/TextPluginServices.h"
#include "src/effects/titles/plugin/TextPresets.h"
#include "src/effects/titles/plugin/TextResItem.h"
#include "src/effects/titles/plugin/TextResItemLoader.h"
#include "src/foundation/utils/PluginHostInterface.h"

namespace {

// Does nothing; its address is the non-null value that initialisation returns on success.
void ReleaseTextPlugin() {}

// Returns null unless the host's major version is 1 and a name is given. The caller owns the new
// object and gives it back through DestroyTextPlugin.
void* CreateTextPlugin(const PluginCreateInfo* info) {
    if (!info || !info->host || info->host->major != 1 || !info->name) return nullptr;
    return new TextPlugin(info->name, FindTextStyleItem(info->name));
}

int32_t DestroyTextPlugin(void* object) {
    delete static_cast<IEffectPlugin*>(object);
    return 0;
}

void AddSubFolders(const std::filesystem::path& folder, int depth, std::vector<std::string>& out) {
    // The first call passes depth 1, so for root/a/b/c/d the folder d is still added at depth 4,
    // and the call for d at depth 5 returns at once.
    if (depth > 4) return;
    std::error_code error;
    std::vector<std::filesystem::path> subs;
    // The error code overloads keep an unreadable folder from throwing: the loop ends and the
    // sub-folders found so far are kept.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code kind;
        // Skipping links keeps a link to a parent folder from causing repeated scans.
        if (it->is_symlink(kind) || !it->is_directory(kind)) continue;
        subs.push_back(it->path());
    }
    // Directory iteration has no specified order, so sorting makes the result repeatable.
    std::sort(subs.begin(), subs.end());
    for (const auto& sub : subs) {
        out.push_back(sub.string());
        AddSubFolders(sub, depth + 1, out);
    }
}

}  // namespace

std::vector<std::string> ExpandFontFolder(const std::string& folder) {
    std::vector<std::string> out;
    if (folder.empty()) return out;
    out.push_back(folder);
    AddSubFolders(folder, 1, out);
    return out;
}

void* BuildinTextPluginInit(const PluginHostInterface* host) {
    if (!host) return nullptr;
    SetTextPluginHost(host);
    StaticTextEffectInfo folders;
    if (!host->InvokeService || host->InvokeService("GetStaticTextEffect", &folders, host->host) < 0) {
        CLogLog1(2, "TextResource", 833, "plugin service error : cannot found %s ", "GetStaticTextEffect");
        return nullptr;
    }
    const std::string language = GetAppLanguage();
    std::vector<std::string> fontFolders;
    // The array ends with a null pointer, and a null array means no font folders.
    for (const char* const* folder = folders.fontFolders; folder && *folder; ++folder) {
        for (auto& expanded : ExpandFontFolder(*folder)) fontFolders.push_back(std::move(expanded));
    }
    // Reading every font file takes a good part of start-up; text waits for the list where it first
    // needs it.
    brevanti::FontList::Instance().ScanInBackground(language.empty() ? "en" : language,
                                                    std::move(fontFolders));
    const std::string styles = folders.textStylesFolder ? folders.textStylesFolder : "";
    {
        // The folder is read once: naming it as the user folder too would register every item twice.
        TextResItemLoader loader(language, styles, "");
        SetTextStyleItemSet(std::shared_ptr<PluginItemSet>(loader.LoadAll().release()));
    }
    auto set = GetTextStyleItemSet();
    set->ForEachItem([host](const std::shared_ptr<PluginItem>& item) {
        PluginRegistration record;
        record.type = "TextPlugin";
        record.name = item->name.c_str();  // the item lives as long as the process's item set
        record.vendor = "brevanti";
        record.major = 1;
        record.minor = 0;
        record.create = CreateTextPlugin;
        record.destroy = DestroyTextPlugin;
        if (host->RegisterPlugin) host->RegisterPlugin("TextPlugin", item->name.c_str(), &record, host->host);
        return false;
    });
    GetTextPresetSet(language, folders.textPresetsFolder ? folders.textPresetsFolder : "",
                     folders.secondTextPresetsRoot ? folders.secondTextPresetsRoot : "");
    return reinterpret_cast<void*>(&ReleaseTextPlugin);
}
