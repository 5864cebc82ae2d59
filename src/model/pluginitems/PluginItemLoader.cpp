/*
 * Builds an item set from two folders of JSON files. For each folder the label tables are read
 * first, then the arrangement, whose elements become tabs and groups and whose references each
 * lead to one entity file. An entity passes through LoadEntity, LoadItemFile and CreateItem, any
 * of which may drop it by returning null, and LoadReferences then places the survivor. The virtual
 * steps let a kind replace one stage and keep the others. Badly formed content is skipped, but a
 * read failure is not caught here and ends the load.
 */
#include "src/model/pluginitems/PluginItemLoader.h"

#include <cstring>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "src/model/pluginitems/PluginItem.h"
#include "src/model/pluginitems/PluginItemGroup.h"
#include "src/model/pluginitems/PluginItemSet.h"
#include "src/model/pluginitems/PluginItemTab.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

// The text member `key`, or "" when absent or of another kind.
std::string StringMember(const rapidjson::Value& object, const char* key) {
    // Unlike the item's own reading, a member of another kind counts as absent here and does not
    // throw.
    if (!object.IsObject()) return {};
    auto member = object.FindMember(key);
    if (member == object.MemberEnd() || !member->value.IsString()) return {};
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

// The pointer refers into the parsed document, so it is good only while that document lives
// unchanged. Null stands for a missing member as well as for one that is not an array.
const rapidjson::Value* ArrayMember(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    auto member = object.FindMember(key);
    if (member == object.MemberEnd() || !member->value.IsArray()) return nullptr;
    return &member->value;
}

}  // namespace

PluginItemLoader::PluginItemLoader(std::string lang, std::string first, std::string second)
    : language(std::move(lang)), folder(std::move(first)), userFolder(std::move(second)) {}

PluginItemLoader::~PluginItemLoader() = default;

// The shipped folder goes first, so its tabs lead the order and its label tables take their ids
// before the user folder's do. currentFolder is passed by reference, so it must not change while
// LoadFolder runs.
std::unique_ptr<PluginItemSet> PluginItemLoader::LoadAll() {
    auto set = std::make_unique<PluginItemSet>(folder, userFolder);
    currentFolder = folder;
    LoadFolder(*set, currentFolder, false);
    currentFolder = userFolder;
    LoadFolder(*set, currentFolder, true);
    currentFolder.clear();
    return set;
}

std::string PluginItemLoader::ReadText(const std::string& path) {
    FileOperations::File file(path, "rb");
    uint64_t size = 0;
    auto bytes = file.ReadAll(&size);
    if (!bytes) return {};
    std::string text(bytes.get(), static_cast<size_t>(size));
    // Comparing from position 0 is valid for texts shorter than three bytes too; they simply do
    // not match.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return text;
}

bool PluginItemLoader::IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The length 3 is needed to get the NUL into the search set; without it the literal would end
    // after the backslash.
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
    // The file-name rule edits its argument, so it runs on a copy, and a name it had to alter is
    // refused, not used in its altered form.
    std::string cleaned = name;
    return FileOperations::SanitizeFileName(cleaned) && cleaned == name;
}

std::string PluginItemLoader::PickLocalizedText(const rapidjson::Value& value) {
    if (value.IsString()) return std::string(value.GetString(), value.GetStringLength());
    if (!value.IsObject()) return {};
    auto localized = value.FindMember(language.c_str());
    if (localized != value.MemberEnd() && localized->value.IsString() &&
        localized->value.GetStringLength() > 0) {
        return std::string(localized->value.GetString(), localized->value.GetStringLength());
    }
    return StringMember(value, "en");
}

void PluginItemLoader::LoadTranslations(PluginItemSet& set, const std::string& path) {
    rapidjson::Document document;
    std::string text = ReadText(path);
    if (!ParseJson(text.c_str(), document) || !document.IsArray()) {
        LOG_INFO("load file error:%s", path.c_str());
        return;
    }
    // Collects the labels of the entries without an id across the whole file, so it is handed to
    // the set only after the loop.
    PluginItemSet::TextTable shared;
    for (const auto& entry : document.GetArray()) {
        if (!entry.IsObject()) continue;
        auto localization = entry.FindMember("localization");
        if (localization == entry.MemberEnd() || !localization->value.IsObject()) continue;
        std::string id = StringMember(entry, "id");
        PluginItemSet::TextTable own;
        // Entries with an id fill a table of their own, the others add to the shared one. If an id
        // occurs twice, the set keeps the first table whole and does not merge the second.
        PluginItemSet::TextTable& table = id.empty() ? shared : own;
        for (const auto& member : localization->value.GetObject()) {
            std::string key(member.name.GetString(), member.name.GetStringLength());
            if (key.empty()) continue;
            std::string label = PickLocalizedText(member.value);
            // An empty label is not stored, so it does not block a later one: for the same key in
            // two entries without an id, "" and then "Radius" gives "Radius".
            if (!label.empty()) table.emplace(key, std::move(label));  // the first text of a key wins
        }
        if (!id.empty()) set.AddTranslations(id, std::move(own));
    }
    set.AddTranslations(PluginItemSet::kSharedTable, std::move(shared));
}

// An empty folder name means there is nothing to load. Labels are read before the arrangement is
// looked for, so a folder with translations alone still contributes them.
void PluginItemLoader::LoadFolder(PluginItemSet& set, const std::string& itemFolder, bool isUser) {
    if (itemFolder.empty()) return;
    std::string translatePath = itemFolder + "/translate.json";
    if (FileOperations::Exists(translatePath)) LoadTranslations(set, translatePath);
    std::string configurePath = itemFolder + "/configure.json";
    if (!FileOperations::Exists(configurePath)) {
        LOG_INFO("file not exist:%s", configurePath.c_str());
        return;
    }
    rapidjson::Document document;
    std::string text = ReadText(configurePath);
    if (!ParseJson(text.c_str(), document) || !document.IsArray()) {
        LOG_INFO("load file error:%s", configurePath.c_str());
        return;
    }
    for (const auto& element : document.GetArray()) {
        if (!element.IsObject()) continue;
        auto title = element.FindMember("title");
        // Tabs are matched by their picked title, so a user element titled like a shipped tab adds
        // to that tab. Elements without a title share the tab named "".
        PluginItemTab* tab =
            set.FindOrAddTab(title == element.MemberEnd() ? std::string() : PickLocalizedText(title->value));
        if (const rapidjson::Value* groups = ArrayMember(element, "group")) {
            for (const auto& entry : groups->GetArray()) {
                // Entries of another type are passed over, as are entries that are not objects,
                // for which StringMember gives "".
                if (StringMember(entry, "type") != "group") continue;
                auto groupTitle = entry.FindMember("title");
                PluginItemGroup* group = tab->FindOrAddGroup(
                    groupTitle == entry.MemberEnd() ? std::string() : PickLocalizedText(groupTitle->value));
                if (const rapidjson::Value* children = ArrayMember(entry, "child"))
                    LoadReferences(*children, itemFolder, isUser, false, nullptr, group);
            }
        }
        // Direct children must carry the type "res", while children of a group are taken without
        // that check. Each call passes either a tab or a group and null for the other, which keeps
        // an item in exactly one place.
        if (const rapidjson::Value* children = ArrayMember(element, "child"))
            LoadReferences(*children, itemFolder, isUser, true, tab, nullptr);
    }
}

void PluginItemLoader::LoadReferences(const rapidjson::Value& references, const std::string& itemFolder,
                                      bool isUser, bool needResType, PluginItemTab* tab,
                                      PluginItemGroup* group) {
    for (const auto& reference : references.GetArray()) {
        if (!reference.IsObject()) continue;
        if (needResType && StringMember(reference, "type") != "res") continue;
        auto res = reference.FindMember("res");
        if (res == reference.MemberEnd() || !res->value.IsString()) continue;
        // Each reference loads its file anew, so two references to one entity give two separate
        // items.
        auto item = LoadEntity(itemFolder, std::string(res->value.GetString(), res->value.GetStringLength()));
        if (!item) continue;
        // The placement is filled in before OnLoaded, so a kind can already reach its group, tab
        // and set there. OnLoaded receives currentFolder, which LoadAll sets; a LoadFolder call
        // made outside LoadAll has to take that into account.
        item->isUser = isUser;
        item->tab = tab;
        item->group = group;
        item->OnLoaded(currentFolder);
        if (group)
            group->items.push_back(std::move(item));
        else
            tab->items.push_back(std::move(item));
    }
}

// For folder "/p" and name "a1" this reads "/p/entity/a1.json", and an icon "a1.png" in it becomes
// "/p/entity/a1.png".
std::shared_ptr<PluginItem> PluginItemLoader::LoadEntity(const std::string& itemFolder,
                                                         const std::string& entityName) {
    if (!IsPlainFileName(entityName)) {
        LOG_INFO("entity name refused (not a plain file name): %s in %s", entityName.c_str(),
                 itemFolder.c_str());
        return nullptr;
    }
    std::string path = itemFolder + "/entity/" + entityName + ".json";
    if (!FileOperations::Exists(path)) return nullptr;
    auto item = LoadItemFile(path);
    if (!item) return nullptr;
    item->path = path;
    if (!item->icon.empty()) {
        if (IsPlainFileName(item->icon)) {
            item->icon = itemFolder + "/entity/" + item->icon;
        } else {
            // A refused icon costs the item its icon only; the item itself is still loaded.
            LOG_INFO("icon refused (not a plain file name): %s in %s", item->icon.c_str(), path.c_str());
            item->icon.clear();
        }
    }
    return item;
}

std::shared_ptr<PluginItem> PluginItemLoader::LoadItemFile(const std::string& path) {
    std::string text = ReadText(path);
    rapidjson::Document document;
    if (!ParseJson(text.c_str(), document)) {
        // The strict parser gives no position; RapidJSON's own reader (default flags) names it.
        rapidjson::Reader reader;
        rapidjson::StringStream stream(text.c_str());
        rapidjson::BaseReaderHandler<> handler;
        // This second parse serves the log line alone. The iterative flag keeps deeply nested
        // input from using up the call stack. If this reader accepts what the strict one refused,
        // the line shows code 0 and offset 0.
        rapidjson::ParseResult result = reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler);
        LOG_INFO("JSON parse error: %s (%u, %lu)", path.c_str(), static_cast<unsigned>(result.Code()),
                 static_cast<unsigned long>(result.Offset()));
        return nullptr;
    }
    // Checked before CreateItem, so an override can rely on getting an object.
    if (!document.IsObject()) {
        LOG_INFO("entity skipped: %s (not a JSON object)", path.c_str());
        return nullptr;
    }
    try {
        // Only a SerializationException from the item's reading is turned into a skip; other
        // exceptions pass on to the caller.
        return CreateItem(document);
    } catch (const SerializationException& e) {
        LOG_INFO("entity skipped: %s (%s)", path.c_str(), e.what());
        return nullptr;
    }
}

std::shared_ptr<PluginItem> PluginItemLoader::CreateItem(const rapidjson::Value& json) {
    auto item = NewItem();
    // A missing uuid leads to null without a log line, whereas a member of the wrong kind throws
    // out of this method.
    if (!item || !item->Unserialize(language, json)) return nullptr;
    return item;
}
