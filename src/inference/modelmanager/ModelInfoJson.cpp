/*
 * Parses a model catalogue from a JSON document into in-memory tables and answers lookups from
 * them. Unserialize empties the tables and refills them in a fixed order: option names, their
 * values, models, defaults, then titles. The order matters because values are found by option name
 * and defaults are checked against the values. Lookups return copies and give an empty or fallback
 * text for an unknown key instead of an error. A read that throws leaves whatever was filled up to
 * then, so the owner has to discard it.
 */
#include "src/inference/modelmanager/ModelInfoJson.h"

#include <algorithm>

#include "src/foundation/utils/SerializationException.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

// The caller passes its own __LINE__, because taken in here it would name the same line for each
// failure. As the function never returns, the checks that call it can go straight on to use the
// value they tested.
[[noreturn]] void Fail(const std::string& message, int line) {
    throw SerializationException(message, "ModelInfoJson::Unserialize", __FILE_NAME__, line);
}

// The elements of a JSON array of strings; an element of another type rejects the document,
// since reading it as text would invent a value the catalogue never had.
std::vector<std::string> StringArray(const rapidjson::Value& array, const std::string& field) {
    std::vector<std::string> texts;
    texts.reserve(array.Size());
    for (const auto& element : array.GetArray()) {
        if (!element.IsString()) Fail(field + " field not found or incorrect date type", __LINE__);
        // The length is passed along so that a text with an embedded null character is kept whole.
        texts.emplace_back(element.GetString(), element.GetStringLength());
    }
    return texts;
}

// The first two strings of a catalogue entry ([first, second, ...]).
std::pair<std::string, std::string> TextPair(const rapidjson::Value& value, const std::string& field) {
    // Elements after the second are ignored. The size is tested before value[0] and value[1] are
    // read, as rapidjson only asserts on an index out of range.
    if (!value.IsArray() || value.Size() < 2)
        Fail(field + " field not found or incorrect date type", __LINE__);
    const auto& first = value[0];
    const auto& second = value[1];
    if (!first.IsString() || !second.IsString())
        Fail(field + " field not found or incorrect date type", __LINE__);
    return {std::string(first.GetString(), first.GetStringLength()),
            std::string(second.GetString(), second.GetStringLength())};
}

std::string MemberName(const rapidjson::Value& name) {
    return std::string(name.GetString(), name.GetStringLength());
}

}  // namespace

ModelInfoJson::ModelInfoJson() = default;
ModelInfoJson::~ModelInfoJson() = default;

std::vector<std::string> ModelInfoJson::getOptions() {
    return options;
}

std::vector<std::string> ModelInfoJson::getOptionValues(const std::string& option) {
    // Looks up with find and not operator[], so that asking for an unknown option does not add it.
    auto found = optionValues.find(option);
    return found == optionValues.end() ? std::vector<std::string>() : found->second;
}

std::vector<std::string> ModelInfoJson::getModels() {
    std::vector<std::string> keys;
    keys.reserve(models.size());
    // std::map walks its keys in ascending order, which gives the promised order without a sort.
    for (const auto& [key, entry] : models) keys.push_back(key);
    return keys;
}

std::string ModelInfoJson::getValue(const std::string& key) {
    auto found = models.find(key);
    return found == models.end() ? std::string() : found->second.crc;
}

std::string ModelInfoJson::getModelFile(const std::string& key) {
    auto found = models.find(key);
    return found == models.end() ? std::string() : found->second.fileName;
}

std::string ModelInfoJson::getDefaultValue(const std::string& option) {
    auto found = defaults.find(option);
    return found == defaults.end() ? std::string() : found->second;
}

// Titles are nested: the group key is the prefix, an underscore and the name, and the variant is
// looked up inside that group. Prefix "style" and name "photo" lead to the group "style_photo".
// The returned pointer reaches into titles, so it holds only until the next Unserialize; getTitle
// and getTitleDetail copy the text out at once.
const ModelInfoJson::TitleEntry* ModelInfoJson::FindTitle(const std::string& name, const std::string& prefix,
                                                          const std::string& variant) const {
    auto group = titles.find(prefix + "_" + name);
    if (group == titles.end()) return nullptr;
    auto entry = group->second.find(variant);
    return entry == group->second.end() ? nullptr : &entry->second;
}

std::string ModelInfoJson::getTitle(const std::string& name, const std::string& prefix,
                                    const std::string& variant) {
    const TitleEntry* entry = FindTitle(name, prefix, variant);
    return entry ? entry->first : name;
}

std::string ModelInfoJson::getTitleDetail(const std::string& name, const std::string& prefix,
                                          const std::string& variant) {
    const TitleEntry* entry = FindTitle(name, prefix, variant);
    return entry ? entry->second : std::string();
}

rapidjson::Value ModelInfoJson::Serialize(rapidjson::Document&) {
    return rapidjson::Value();
}

bool ModelInfoJson::Unserialize(const rapidjson::Value& value) {
    // All tables are emptied before the first check, so a rejected document cannot leave entries
    // of the previous catalogue behind.
    options.clear();
    optionValues.clear();
    models.clear();
    titles.clear();
    defaults.clear();

    if (!value.IsObject()) Fail("incorrect date type", __LINE__);
    auto arguments = value.FindMember("arguments");
    if (arguments == value.MemberEnd() || !arguments->value.IsObject())
        Fail("arguments field not found or incorrect date type", __LINE__);
    auto modelsMember = value.FindMember("models");
    if (modelsMember == value.MemberEnd()) Fail("no models fields fount", __LINE__);
    auto optionList = arguments->value.FindMember("options");
    if (optionList == arguments->value.MemberEnd() || !optionList->value.IsArray())
        Fail("options field not found or incorrect date type", __LINE__);

    for (const auto& element : optionList->value.GetArray()) {
        if (!element.IsString()) Fail("options field not found or incorrect date type", __LINE__);
        options.emplace_back(element.GetString(), element.GetStringLength());
    }
    for (const std::string& name : options) {
        // Each listed option needs an array of its own in "arguments", or the whole document is
        // rejected. StringRef wraps the name without copying it, which works because the string in
        // options outlives the lookup.
        auto values = arguments->value.FindMember(rapidjson::StringRef(name.data(), name.size()));
        if (values == arguments->value.MemberEnd() || !values->value.IsArray())
            Fail(FormatString("%s field not found or incorrect date type", name.c_str()), __LINE__);
        optionValues[name] = StringArray(values->value, name);
    }

    // Only the presence of "models" is required; a member that is not an object gives a catalogue
    // without models, not a failure.
    if (modelsMember->value.IsObject()) {
        for (const auto& member : modelsMember->value.GetObject()) {
            const std::string key = MemberName(member.name);
            auto [fileName, crc] = TextPair(member.value, key);
            // Assignment lets the last entry of a repeated key win.
            models[key] = ModelEntry{std::move(fileName), std::move(crc)};
        }
    }

    // "defaults": {"<option>": "<value>"}, each a value the option lists (older catalogues have none).
    auto defaultsMember = value.FindMember("defaults");
    if (defaultsMember != value.MemberEnd()) {
        if (!defaultsMember->value.IsObject())
            Fail("defaults field not found or incorrect date type", __LINE__);
        for (const auto& member : defaultsMember->value.GetObject()) {
            const std::string option = MemberName(member.name);
            if (!member.value.IsString()) Fail(option + " field not found or incorrect date type", __LINE__);
            const std::string chosen(member.value.GetString(), member.value.GetStringLength());
            const auto values = optionValues.find(option);
            // This needs optionValues to be filled already: {"scale": "x2"} passes only if "scale"
            // is a listed option and "x2" is among its values.
            if (values == optionValues.end() ||
                std::find(values->second.begin(), values->second.end(), chosen) == values->second.end())
                Fail(option + " default is not one of its values", __LINE__);
            defaults[option] = chosen;
        }
    }

    auto titleMember = value.FindMember("titles");
    // Titles are optional; without a usable "titles" object getTitle falls back to the plain
    // names.
    if (titleMember != value.MemberEnd() && titleMember->value.IsObject()) {
        for (const auto& group : titleMember->value.GetObject()) {
            const std::string groupKey = MemberName(group.name);
            if (!group.value.IsObject()) Fail(groupKey + " field not found or incorrect date type", __LINE__);
            std::map<std::string, TitleEntry> variants;
            for (const auto& variant : group.value.GetObject()) {
                // A variant that is not an array is skipped, while an array without two leading
                // strings rejects the document through TextPair.
                if (!variant.value.IsArray()) continue;
                const std::string variantKey = MemberName(variant.name);
                auto [first, second] = TextPair(variant.value, groupKey + "/" + variantKey);
                variants.emplace(variantKey, TitleEntry{std::move(first), std::move(second)});
            }
            // A group without any usable variant is not stored. Here emplace keeps the first of
            // repeated groups, whereas models and defaults keep the last.
            if (!variants.empty()) titles.emplace(groupKey, std::move(variants));
        }
    }
    return true;
}
