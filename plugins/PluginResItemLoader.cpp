/*
 * Builds resource items from JSON and fills in their description and options. The base loader
 * makes the item; each element of "options" then goes from type name to code, from code to an
 * empty option object, and on to the reading of its values. The code table and the switch in
 * NewOption have to agree, because the code is the only link between them. An element that cannot
 * be turned into an option is dropped and the others are kept.
 */
#include "plugins/PluginResItemLoader.h"

#include <strings.h>

#include "plugins/PluginOptionMembers.h"
#include "plugins/PluginOptionsAngle.h"
#include "plugins/PluginOptionsBool.h"
#include "plugins/PluginOptionsColor.h"
#include "plugins/PluginOptionsFloat.h"
#include "plugins/PluginOptionsInt.h"
#include "plugins/PluginOptionsPos.h"
#include "plugins/PluginOptionsSegments.h"
#include "plugins/PluginOptionsText.h"
#include "plugins/PluginOptionsTitle.h"
#include "plugins/PluginResItem.h"

PluginResItemLoader::~PluginResItemLoader() = default;

std::shared_ptr<PluginItem> PluginResItemLoader::CreateItem(const rapidjson::Value& json) {
    auto item = PluginItemLoader::CreateItem(json);
    auto resItem = std::dynamic_pointer_cast<PluginResItem>(item);
    // An item of another class, or null, goes back as the base loader made it.
    if (!resItem) return item;
    auto description = json.FindMember("description");
    if (description != json.MemberEnd()) resItem->description = PickLocalizedText(description->value);
    auto options = json.FindMember("options");
    if (options != json.MemberEnd() && options->value.IsArray()) resItem->options = ParseOptions(options->value);
    return item;
}

std::shared_ptr<PluginItem> PluginResItemLoader::NewItem() { return std::make_shared<PluginResItem>(); }

// The names color3 and color4 share code 3, so "Color4" also ends as a PluginOptionsColor. A name
// outside the table gives kNoOptionType, for which NewOption has no case.
int PluginResItemLoader::GetOptionType(const std::string& typeName) {
    static const struct {
        const char* name;
        int code;
    } kTypes[] = {{"float", 0},      {"int", 1},        {"bool", 2},       {"color3", 3},    {"color4", 3},
                  {"text", 4},       {"title", 5},      {"titleattr", 6},  {"titlecols", 7}, {"titlebder", 8},
                  {"titlesdow", 9},  {"titlebkgd", 10}, {"pixpos", 11},    {"pixsize", 12},  {"pixrect", 13},
                  {"segment", 14},   {"range", 15},     {"hhmmss", 16},    {"farray", 17},   {"iarray", 18},
                  {"picture", 19},   {"audio", 20},     {"angle", 21}};
    for (const auto& type : kTypes) {
        if (strcasecmp(type.name, typeName.c_str()) == 0) return type.code;
    }
    return kNoOptionType;
}

namespace {

// Fills the four value members of an option. The type of "value" decides at compile time how they
// are read, and the other three must have that same type.
template <typename Values>
void ReadValues(Values& option, const rapidjson::Value& object) {
    using T = decltype(option.value);
    // Names and fields are paired by position, so both lists must keep the same order.
    const char* names[] = {"default", "max", "min", "step"};
    T* fields[] = {&option.value, &option.max, &option.min, &option.step};
    for (int i = 0; i < 4; ++i) {
        if constexpr (std::is_same_v<T, float>) {
            *fields[i] = optionjson::ReadFloatMember(object, names[i]);
        } else if constexpr (std::is_same_v<T, int32_t>) {
            *fields[i] = optionjson::ReadIntMember(object, names[i]);
        } else if constexpr (std::is_same_v<T, bool>) {
            *fields[i] = optionjson::ReadBoolMember(object, names[i]);
        } else {
            // A position is text holding two numbers. Both start at zero, so a number that
            // ReadDoubles does not store stays 0.
            double xy[2] = {0.0, 0.0};
            optionjson::ReadDoubles(optionjson::ReadStringMember(object, names[i]), xy, 2);
            *fields[i] = PluginPos{static_cast<float>(xy[0]), static_cast<float>(xy[1])};
        }
    }
}

}  // namespace

// Known types such as "range" (15) or "picture" (19) have no class here and end the same way as an
// unknown name: ParseOption gets null and drops the element.
std::shared_ptr<PluginOptions> PluginResItemLoader::NewOption(int code) {
    switch (code) {
        case 0: return std::make_shared<PluginOptionsFloat>();
        case 1: return std::make_shared<PluginOptionsInt>();
        case 2: return std::make_shared<PluginOptionsBool>();
        case 3: return std::make_shared<PluginOptionsColor>();
        case 4: return std::make_shared<PluginOptionsText>();
        case 5: return std::make_shared<PluginOptionsTitle>();
        case 11: return std::make_shared<PluginOptionsPos>();
        case 14: return std::make_shared<PluginOptionsSegments>();
        case 21: return std::make_shared<PluginOptionsAngle>();
        default: return nullptr;
    }
}

std::vector<std::shared_ptr<PluginOptions>> PluginResItemLoader::ParseOptions(const rapidjson::Value& array) {
    std::vector<std::shared_ptr<PluginOptions>> result;
    if (!array.IsArray()) return result;
    for (const auto& element : array.GetArray()) {
        if (auto option = ParseOption(element)) result.push_back(std::move(option));
    }
    return result;
}

std::shared_ptr<PluginOptions> PluginResItemLoader::ParseOption(const rapidjson::Value& object) {
    if (!object.IsObject()) return nullptr;
    auto typeMember = object.FindMember("type");
    if (typeMember == object.MemberEnd() || !typeMember->value.IsString()) return nullptr;
    int code = GetOptionType(std::string(typeMember->value.GetString(), typeMember->value.GetStringLength()));
    auto option = NewOption(code);
    if (!option) return nullptr;
    // The code is stored, not the name, so color3 and color4 cannot be told apart by it.
    option->type = code;
    auto title = object.FindMember("title");
    if (title != object.MemberEnd()) option->title = PickLocalizedText(title->value);
    option->uuid = optionjson::ReadStringMember(object, "uuid");
    option->location = optionjson::ReadStringMember(object, "location");
    // A missing member means editable; only a present one can switch it off.
    option->editable = object.FindMember("editable") == object.MemberEnd() || optionjson::ReadBoolMember(object, "editable");
    option->animate = optionjson::ReadBoolMember(object, "animate");
    option->affect = PluginOptions::AffectFromText(optionjson::ReadStringMember(object, "affect"));

    // The order of these tests matters where one class derives from another: the first match takes
    // the option.
    if (auto* f = dynamic_cast<PluginOptionsFloat*>(option.get())) {
        ReadValues(*f, object);
        // Runs after the four common values are set, so its reading has the last word.
        f->FromJson(object);
    } else if (auto* a = dynamic_cast<PluginOptionsAngle*>(option.get())) {
        ReadValues(*a, object);
    } else if (auto* i = dynamic_cast<PluginOptionsInt*>(option.get())) {
        ReadValues(*i, object);
    } else if (auto* b = dynamic_cast<PluginOptionsBool*>(option.get())) {
        ReadValues(*b, object);
    } else if (auto* p = dynamic_cast<PluginOptionsPos*>(option.get())) {
        ReadValues(*p, object);
    } else if (auto* c = dynamic_cast<PluginOptionsColor*>(option.get())) {
        c->FromJson(object);
    } else if (auto* s = dynamic_cast<PluginOptionsString*>(option.get())) {
        // The option itself tells which member holds its text.
        s->value = optionjson::ReadStringMember(object, s->ValueMemberName());
    } else if (auto* g = dynamic_cast<PluginOptionsSegments*>(option.get())) {
        // Segments are also given the loader's current folder.
        g->FromJson(object, currentFolder);
    }
    return option;
}
