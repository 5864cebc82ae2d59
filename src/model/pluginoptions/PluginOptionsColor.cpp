/*
 * Stores a colour as the text "red,green,blue", with alpha as an optional fourth number, in the
 * "default" member.
 */
#include "src/model/pluginoptions/PluginOptionsColor.h"

#include "src/model/pluginoptions/PluginOptionMembers.h"

PluginOptionsColor::~PluginOptionsColor() = default;

rapidjson::Value& PluginOptionsColor::ToJson(rapidjson::Value& target,
                                             rapidjson::Document::AllocatorType& allocator) const {
    PluginOptions::ToJson(target, allocator);
    std::string text = std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue);
    if (hasAlpha) {
        text += ',';
        text += std::to_string(alpha);
    }
    target.AddMember("default", optionjson::Text(text, allocator), allocator);
    return target;
}

void PluginOptionsColor::FromJson(const rapidjson::Value& object) {
    // Parts missing from the text keep these presets: "10,20" gives blue 0 and alpha 255.
    int32_t parts[4] = {0, 0, 0, 255};
    int read = optionjson::ReadInts(optionjson::ReadStringMember(object, "default"), parts, 4);
    // Keeps the low eight bits, so values wrap instead of clamping: 256 becomes 0, -1 becomes 255.
    red = static_cast<uint8_t>(parts[0] & 0xFF);
    green = static_cast<uint8_t>(parts[1] & 0xFF);
    blue = static_cast<uint8_t>(parts[2] & 0xFF);
    alpha = static_cast<uint8_t>(parts[3] & 0xFF);
    // Remembers whether alpha was given, so ToJson writes back as many parts as a full text had.
    hasAlpha = read == 4;
}
