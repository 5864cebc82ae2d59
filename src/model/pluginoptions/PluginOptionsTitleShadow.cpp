/*
 * Converts the shadow of a title to and from JSON. Each field is assigned on reading, so an
 * earlier state is not merged with the new object.
 */
#include "src/model/pluginoptions/PluginOptionsTitleShadow.h"

#include "src/model/pluginoptions/PluginOptionMembers.h"

PluginOptionsTitleShadow::~PluginOptionsTitleShadow() = default;

rapidjson::Value& PluginOptionsTitleShadow::ToJson(rapidjson::Value& target,
                                                   rapidjson::Document::AllocatorType& allocator) const {
    PluginOptions::ToJson(target, allocator);
    target.AddMember("color", optionjson::Text(color, allocator), allocator);
    target.AddMember("expand", static_cast<double>(expand), allocator);
    target.AddMember("blur", static_cast<double>(blur), allocator);
    target.AddMember("offx", static_cast<double>(offx), allocator);
    target.AddMember("offy", static_cast<double>(offy), allocator);
    target.AddMember("type", stype, allocator);
    target.AddMember("enable", enable, allocator);
    return target;
}

void PluginOptionsTitleShadow::FromJson(const rapidjson::Value& object, const std::string& currentFolder) {
    (void)currentFolder;
    // The fallback colour differs from the "#FFFFFFFF" used by the border, fill and background
    // options.
    color = optionjson::ReadStringMember(object, "color", "#FF000000");
    expand = optionjson::ReadFloatMember(object, "expand", 0.0f);
    blur = optionjson::ReadFloatMember(object, "blur", 0.0f);
    offx = optionjson::ReadFloatMember(object, "offx", 0.0f);
    offy = optionjson::ReadFloatMember(object, "offy", 0.0f);
    stype = optionjson::ReadIntMember(object, "stype", 0);
    // An absent "enable" counts as true, so a shadow is switched off just by an explicit member.
    // HasMember needs `object` to be a JSON object.
    enable = !object.HasMember("enable") || optionjson::ReadBoolMember(object, "enable");
}
