/*
 * Adds the "subtype" text to the numeric option. FromJson reads just that text; the four numbers
 * are filled by ReadValues in PluginResItemLoader.cpp.
 */
#include "src/model/pluginoptions/PluginOptionsFloat.h"

#include <strings.h>

PluginOptionsFloat::~PluginOptionsFloat() = default;

rapidjson::Value& PluginOptionsFloat::ToJson(rapidjson::Value& target,
                                             rapidjson::Document::AllocatorType& allocator) const {
    PluginOptionsValues<float>::ToJson(target, allocator);
    // A subtype other than 1 is written as "float".
    target.AddMember("subtype", rapidjson::StringRef(subtype == 1 ? "valuekey" : "float"), allocator);
    return target;
}

void PluginOptionsFloat::FromJson(const rapidjson::Value& object) {
    std::string text = optionjson::ReadStringMember(object, "subtype");
    if (strcasecmp(text.c_str(), "float") == 0) subtype = 0;
    if (strcasecmp(text.c_str(), "valuekey") == 0) subtype = 1;
}
