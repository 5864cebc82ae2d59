/*
 * Converts the fill of a title to and from JSON. Colour, image and gradient are stored together,
 * with `ctype` beside them, and none of them is dropped on account of the others.
 */
#include "src/model/pluginoptions/PluginOptionsTitleColors.h"

#include "src/model/pluginoptions/PluginOptionMembers.h"

PluginOptionsTitleColors::~PluginOptionsTitleColors() = default;

rapidjson::Value& PluginOptionsTitleColors::ToJson(rapidjson::Value& target,
                                                   rapidjson::Document::AllocatorType& allocator) const {
    PluginOptions::ToJson(target, allocator);
    target.AddMember("color", optionjson::Text(color, allocator), allocator);
    target.AddMember("image", optionjson::Text(image, allocator), allocator);
    target.AddMember("gradient", optionjson::Text(gradient, allocator), allocator);
    target.AddMember("type", ctype, allocator);
    target.AddMember("angle", static_cast<double>(angle), allocator);
    target.AddMember("expand", static_cast<double>(expand), allocator);
    target.AddMember("offx", static_cast<double>(offx), allocator);
    target.AddMember("offy", static_cast<double>(offy), allocator);
    target.AddMember("main", main, allocator);
    return target;
}

void PluginOptionsTitleColors::FromJson(const rapidjson::Value& object, const std::string& currentFolder) {
    color = optionjson::ReadStringMember(object, "color", "#FFFFFFFF");
    // The image text goes through EntityImagePath with the folder being loaded, so `image` holds
    // that result and not the raw member text.
    image = optionjson::EntityImagePath(optionjson::ReadStringMember(object, "image"), currentFolder);
    gradient = optionjson::ReadStringMember(object, "gradient", "[#FFFFFFFF-0.0x0.0,#FF111111-1.0x0.0]");
    ctype = optionjson::ReadIntMember(object, "ctype", 0);
    angle = optionjson::ReadFloatMember(object, "angle", 0.0f);
    expand = optionjson::ReadFloatMember(object, "expand", 0.0f);
    // Absent offsets read as 0.5, while a new object starts at 0. An option that was created and
    // one that was read from an empty object therefore differ.
    offx = optionjson::ReadFloatMember(object, "offx", 0.5f);
    offy = optionjson::ReadFloatMember(object, "offy", 0.5f);
    main = optionjson::ReadBoolMember(object, "main");
}
