#include "plugins/PluginResItemLoader.h"

#include <strings.h>

#include "plugins/PluginResItem.h"

PluginResItemLoader::~PluginResItemLoader() = default;

std::shared_ptr<PluginItem> PluginResItemLoader::CreateItem(const rapidjson::Value& json) {
    auto item = PluginItemLoader::CreateItem(json);
    auto resItem = std::dynamic_pointer_cast<PluginResItem>(item);
    if (!resItem) return item;
    auto description = json.FindMember("description");
    if (description != json.MemberEnd()) resItem->description = PickLocalizedText(description->value);
    return item;
}

std::shared_ptr<PluginItem> PluginResItemLoader::NewItem() { return std::make_shared<PluginResItem>(); }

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
