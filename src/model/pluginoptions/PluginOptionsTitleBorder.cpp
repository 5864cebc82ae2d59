/*
 * Converts the outline of a title to and from JSON. Reading sets each field anew, using its own
 * fallbacks in place of the values a new object starts with.
 */
#include "src/model/pluginoptions/PluginOptionsTitleBorder.h"

#include "src/model/pluginoptions/PluginOptionMembers.h"

PluginOptionsTitleBorder::~PluginOptionsTitleBorder() = default;

rapidjson::Value& PluginOptionsTitleBorder::ToJson(rapidjson::Value& target,
                                                   rapidjson::Document::AllocatorType& allocator) const {
    PluginOptions::ToJson(target, allocator);
    target.AddMember("color", optionjson::Text(color, allocator), allocator);
    target.AddMember("size", size, allocator);
    target.AddMember("offx", static_cast<double>(offx), allocator);
    target.AddMember("offy", static_cast<double>(offy), allocator);
    target.AddMember("enable", enable, allocator);
    return target;
}

void PluginOptionsTitleBorder::FromJson(const rapidjson::Value& object, const std::string& currentFolder) {
    (void)currentFolder;
    color = optionjson::ReadStringMember(object, "color", "#FFFFFFFF");
    // A read without "size" gives 0, although a newly created object holds 10.
    size = optionjson::ReadIntMember(object, "size", 0);
    offx = optionjson::ReadFloatMember(object, "offx", 0.0f);
    offy = optionjson::ReadFloatMember(object, "offy", 0.0f);
    // The HasMember test makes an absent "enable" mean true; with the member present, its own
    // value decides.
    enable = !object.HasMember("enable") || optionjson::ReadBoolMember(object, "enable");
}
