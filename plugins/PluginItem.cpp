/*
 * Reads a plug-in item's uuid, name, icon and title from JSON and writes them back. A title may be
 * plain text or an object keyed by language; only the text picked for the asked language is kept,
 * so writing gives plain text. A uuid, name or icon of a wrong kind raises SerializationException.
 */
#include "plugins/PluginItem.h"

#include "utils/FileOperations.h"
#include "utils/SerializationException.h"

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
    // The length is passed along so that text with an embedded null character stays whole.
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
    auto localized = title.FindMember(language.c_str());
    // An empty or non-text entry counts as missing: for the language "de", an empty "de" entry
    // beside an "en" entry "Blur" gives "Blur". Without an "en" entry the title becomes empty.
    if (localized != title.MemberEnd() && localized->value.IsString() &&
        localized->value.GetStringLength() > 0) {
        return std::string(localized->value.GetString(), localized->value.GetStringLength());
    }
    return OptionalString(title, "en", std::string(), function);
}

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
    // False means no uuid is known, neither from the JSON nor from before; the fields have been
    // assigned all the same.
    return !uuid.empty();
}

rapidjson::Value PluginItem::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    auto text = [&allocator](const std::string& s) {
        // The text is copied into the document's allocator, so the result outlives this item but
        // not the document.
        return rapidjson::Value(s.c_str(), static_cast<rapidjson::SizeType>(s.size()), allocator);
    };
    object.AddMember("uuid", text(uuid), allocator);
    object.AddMember("name", text(name), allocator);
    object.AddMember("title", text(title), allocator);
    // Only the file name is written: icons/blur.png becomes blur.png.
    object.AddMember("icon", text(icon.empty() ? icon : FileOperations::GetFileName(icon)), allocator);
    return object;
}
