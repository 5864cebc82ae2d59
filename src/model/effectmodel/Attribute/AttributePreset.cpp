/*
 * Reads a preset from JSON, keeps its value as a private copy and writes it back out. Unserialize
 * turns a refusal by ReadJson into a logged warning and a false result. ReadJson gathers the
 * members into locals and assigns them at the end, with SelectPresetValue storing the value. Every
 * copy of the value, in or out, goes through DeepCopy, so it shares no memory with its source.
 */
#include "src/model/effectmodel/Attribute/AttributePreset.h"

#include <utility>

#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SerializationException.h"

namespace {

const char* const kReadJson = "AttributePreset::ReadJson";

// Only an absent member gets the fallback; a present one of another kind, JSON null included,
// throws.
std::string OptionalText(const rapidjson::Value& json, const char* key, const std::string& fallback) {
    auto member = json.FindMember(key);
    if (member == json.MemberEnd()) return fallback;
    if (!member->value.IsString()) {
        throw SerializationException(std::string("member is not a string: ") + key, kReadJson, __FILE_NAME__,
                                     __LINE__);
    }
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

// Forwards a value's SAX events to a document, making every string a copy: RapidJSON's own deep
// copy keeps constant string references, which may point into memory the caller releases.
struct CopyingHandler {
    rapidjson::Document& target;

    bool Null() { return target.Null(); }
    bool Bool(bool b) { return target.Bool(b); }
    bool Int(int i) { return target.Int(i); }
    bool Uint(unsigned u) { return target.Uint(u); }
    bool Int64(int64_t i) { return target.Int64(i); }
    bool Uint64(uint64_t u) { return target.Uint64(u); }
    bool Double(double d) { return target.Double(d); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) { return target.RawNumber(s, n, true); }
    // The ignored flag says whether the source string was itself a copy; passing true makes the
    // target duplicate the text in either case.
    bool String(const char* s, rapidjson::SizeType n, bool) { return target.String(s, n, true); }
    bool StartObject() { return target.StartObject(); }
    bool Key(const char* s, rapidjson::SizeType n, bool) { return target.Key(s, n, true); }
    bool EndObject(rapidjson::SizeType n) { return target.EndObject(n); }
    bool StartArray() { return target.StartArray(); }
    bool EndArray(rapidjson::SizeType n) { return target.EndArray(n); }
};

// Replays the source into a temporary document that borrows the given allocator. Because the
// document does not own that allocator, the result stays usable after the document is gone, for as
// long as the allocator lives.
rapidjson::Value DeepCopy(const rapidjson::Value& source, rapidjson::Document::AllocatorType& allocator) {
    rapidjson::Document built(&allocator);
    auto generator = [&source](rapidjson::Document& document) {
        CopyingHandler handler{document};
        return source.Accept(handler);
    };
    built.Populate(generator);
    rapidjson::Value result;
    // Takes the root out of the temporary document without copying it again.
    result.Swap(built);
    return result;
}

}  // namespace

AttributePreset::AttributePreset() {
    // SelectPresetValue allocates the kept value from this document's allocator.
    document.SetObject();
}

AttributePreset::~AttributePreset() = default;

bool AttributePreset::Unserialize(const std::string& lang, const rapidjson::Value& json) {
    // Has to come before ReadJson, which uses the language to pick the title text.
    language = lang;
    try {
        ReadJson(json);
        return true;
    } catch (const SerializationException& e) {
        LOG_WARN("Preset not read: %s", e.what());
        return false;
    }
}

void AttributePreset::ReadJson(const rapidjson::Value& json) {
    // The value may be of any JSON kind, but uuid must also be a string, which OptionalText
    // checks.
    if (!json.IsObject() || !json.HasMember("uuid") || !json.HasMember("value")) {
        throw SerializationException("Has uuid", BV_ORIGIN(kReadJson));
    }
    // Every member is checked and read into locals first, so a refused preset keeps its state.
    std::string newUuid = OptionalText(json, "uuid", std::string());
    // Name, icon and title fall back to the current ones when absent, so reading again with fewer
    // members keeps the old texts; the fixed duration instead goes back to 0.
    std::string newName = OptionalText(json, "name", name);
    std::string newIcon = OptionalText(json, "icon", icon);
    std::string newTitle = title;
    auto titleMember = json.FindMember("title");
    if (titleMember != json.MemberEnd())
        newTitle = ReadLocalizedText(titleMember->value, language, kReadJson);

    const rapidjson::Value& content = json["value"];
    TimeKey newFixedDuration = 0.0;  // derived from the value: a value without one has none
    if (content.IsObject()) {
        auto fixed = content.FindMember("fixed_duration");
        if (fixed != content.MemberEnd()) {
            if (!fixed->value.IsNumber()) {
                throw SerializationException("fixed_duration is not a number", BV_ORIGIN(kReadJson));
            }
            newFixedDuration = fixed->value.GetDouble();
        }
    }
    // Comes after the checks above, and after fixed_duration has been read, because the JSON may
    // be part of the value being replaced and must not be used afterwards.
    SelectPresetValue(content);
    uuid = std::move(newUuid);
    name = std::move(newName);
    icon = std::move(newIcon);
    title = std::move(newTitle);
    presetFixedDuration = newFixedDuration;
}

rapidjson::Value AttributePreset::Serialize(rapidjson::Document& target) {
    rapidjson::Value object = PluginItem::Serialize(target);
    // The copy is made in the target's allocator, so the written object does not depend on this
    // preset staying alive.
    object.AddMember("value", CopyPresetValue(target), target.GetAllocator());
    return object;
}

rapidjson::Value AttributePreset::CopyPresetValue(rapidjson::Document& target) const {
    return DeepCopy(value, target.GetAllocator());
}

void AttributePreset::SelectPresetValue(const rapidjson::Value& json) {
    // Copied aside first: `json` may live inside the current value.
    rapidjson::Value copy = DeepCopy(json, document.GetAllocator());
    // The previous value moves into the local and is destroyed with it on return.
    value.Swap(copy);
}
