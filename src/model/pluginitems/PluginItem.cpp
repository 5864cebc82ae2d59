/*
 * Turns one item between its JSON object, its fields and its files on disk. Reading collects the
 * texts first and then assigns them; writing goes the other way, from Serialize through Save into
 * the entity folder. That folder is found by walking from the item to its tab, directly or through
 * its group, and on to the set, so an item must be placed before Save can succeed. The move
 * methods keep the path and icon fields in step with the files they move.
 */
#include "src/model/pluginitems/PluginItem.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "src/model/pluginitems/PluginItemGroup.h"
#include "src/model/pluginitems/PluginItemLoader.h"
#include "src/model/pluginitems/PluginItemSet.h"
#include "src/model/pluginitems/PluginItemTab.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

// The member's text, or `fallback` when absent; another kind is refused.
std::string OptionalString(const rapidjson::Value& json, const char* key, const std::string& fallback,
                           const char* function) {
    auto member = json.FindMember(key);
    if (member == json.MemberEnd()) return fallback;
    if (!member->value.IsString()) {
        throw SerializationException(std::string("member is not a string: ") + key, function, __FILE_NAME__,
                                     __LINE__);
    }
    // The explicit length keeps a NUL inside the text, where a plain C string would end.
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

}  // namespace

PluginItem::~PluginItem() = default;

std::string PluginItem::ReadLocalizedText(const rapidjson::Value& title, const std::string& language,
                                          const char* function) {
    if (title.IsString()) return std::string(title.GetString(), title.GetStringLength());
    if (!title.IsObject()) {
        throw SerializationException("title is neither a string nor an object", function, __FILE_NAME__,
                                     __LINE__);
    }
    // A language member that is missing, empty or not a string falls through to "en": with
    // language "fr", {"fr": "", "en": "Blur"} gives "Blur". Only the "en" member is refused for
    // being of another kind.
    auto localized = title.FindMember(language.c_str());
    if (localized != title.MemberEnd() && localized->value.IsString() &&
        localized->value.GetStringLength() > 0) {
        return std::string(localized->value.GetString(), localized->value.GetStringLength());
    }
    return OptionalString(title, "en", std::string(), function);
}

// The current field values serve as fallbacks, so a member that is absent leaves its field alone.
// For the same reason the result can be true without a "uuid" member, when the item had a uuid
// before the call.
bool PluginItem::Unserialize(const std::string& language, const rapidjson::Value& json) {
    static const char* const kFunction = "PluginItem::Unserialize";
    if (!json.IsObject()) throw SerializationException("value is not object", BV_ORIGIN(kFunction));
    // Everything is read before anything is assigned, so a refused item keeps its old state.
    std::string newUuid = OptionalString(json, "uuid", uuid, kFunction);
    std::string newName = OptionalString(json, "name", name, kFunction);
    std::string newIcon = OptionalString(json, "icon", icon, kFunction);
    std::string newTitle = title;
    auto titleMember = json.FindMember("title");
    if (titleMember != json.MemberEnd())
        newTitle = ReadLocalizedText(titleMember->value, language, kFunction);
    uuid = std::move(newUuid);
    name = std::move(newName);
    icon = std::move(newIcon);
    title = std::move(newTitle);
    return !uuid.empty();
}

rapidjson::Value PluginItem::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    // Copies the text into the document's allocator, so the returned value does not depend on the
    // item's strings but does need the document to stay alive.
    auto text = [&allocator](const std::string& s) {
        return rapidjson::Value(s.c_str(), static_cast<rapidjson::SizeType>(s.size()), allocator);
    };
    object.AddMember("uuid", text(uuid), allocator);
    object.AddMember("name", text(name), allocator);
    object.AddMember("title", text(title), allocator);
    // The folder is dropped because the loader accepts a plain file name here and puts the entity
    // folder in front of it again.
    object.AddMember("icon", text(icon.empty() ? icon : FileOperations::GetFileName(icon)), allocator);
    return object;
}

std::string PluginItem::GetEntityFolder() const {
    // A grouped item has no tab of its own, so its tab is reached through the group.
    const PluginItemTab* owner = tab ? tab : (group ? group->tab : nullptr);
    if (!owner || !owner->set) return {};
    const std::string& base = isUser ? owner->set->GetUserFolder() : owner->set->GetFolder();
    if (base.empty()) return {};
    diropt::CreateDirectories(base);
    // Whether the folder could be made is judged by looking for it afterwards, here and for the
    // entity folder below.
    if (!diropt::IsDirectory(base)) return {};
    std::string entityFolder = base + "/entity";
    diropt::CreateDirectories(entityFolder);
    if (!diropt::IsDirectory(entityFolder)) return {};
    return entityFolder;
}

void PluginItem::MoveIconTo(const std::string& folder) {
    if (icon.empty()) return;
    std::string target = folder + "/" + FileOperations::GetFileName(icon);
    // This test must come before the removal: with the icon already in place, target and source
    // are the same file, and Remove would delete the icon itself.
    if (target == icon) return;
    FileOperations::Remove(target);
    FileOperations::Move(icon, target, true);
    icon = target;
}

void PluginItem::MoveFilesTo(const std::string& entityFolder) {
    if (path.empty() || !FileOperations::Exists(path)) return;
    // The uuid comes from file content and is about to become a file name, so one with a separator
    // must not lead out of the folder.
    if (!PluginItemLoader::IsPlainFileName(uuid)) {
        LOG_INFO("item not moved, uuid is not a plain file name: %s", uuid.c_str());
        return;
    }
    // An icon whose file is gone is forgotten instead of moved, so the entity file can still go
    // ahead.
    if (!icon.empty()) {
        if (FileOperations::Exists(icon))
            MoveIconTo(entityFolder);
        else
            icon.clear();
    }
    // The file takes the uuid as its name even if it was called something else: "old.json" with
    // uuid "a1" becomes "a1.json".
    std::string target = entityFolder + "/" + uuid + ".json";
    if (target != path) FileOperations::Move(path, target, true);
    path = target;
}

// The checks on uuid and folder come before the icon is moved, so an item refused by them leaves
// its files untouched.
bool PluginItem::Save() {
    if (!PluginItemLoader::IsPlainFileName(uuid)) {
        LOG_INFO("item not saved, uuid is not a plain file name: %s", uuid.c_str());
        return false;
    }
    std::string entityFolder = GetEntityFolder();
    if (entityFolder.empty()) return false;
    MoveIconTo(entityFolder);
    std::string target = entityFolder + "/" + uuid + ".json";
    rapidjson::Document document;
    // Serialize is virtual, so a subclass's own content is written too. The document only lends
    // its allocator and must outlive the value.
    rapidjson::Value object = Serialize(document);
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    // RapidJSON's writer refuses numbers JSON cannot express, such as NaN or infinity, which a
    // subclass might add.
    if (!object.Accept(writer)) {
        LOG_INFO("item not saved, its JSON cannot be written: %s", target.c_str());
        return false;
    }
    try {
        FileOperations::WriteFileAtomically(target, buffer.GetString(), buffer.GetSize());
    } catch (const FileOperations::FileException& e) {
        LOG_INFO("item not saved: %s (%s)", target.c_str(), e.what());
        return false;
    }
    // Set only after the write succeeded, so that path does not name a file that was never
    // written.
    path = target;
    return true;
}
