/*
 * Converts the background of a title to and from JSON. Colour, image and gradient are all read and
 * kept side by side, whatever `ctype` holds. Reading replaces each field, with the shared "scale"
 * applied last.
 */
#include "src/model/pluginoptions/PluginOptionsTitleBkgrd.h"

#include "src/model/pluginoptions/PluginOptionMembers.h"

PluginOptionsTitleBkgrd::~PluginOptionsTitleBkgrd() = default;

rapidjson::Value& PluginOptionsTitleBkgrd::ToJson(rapidjson::Value& target,
                                                  rapidjson::Document::AllocatorType& allocator) const {
    PluginOptions::ToJson(target, allocator);
    target.AddMember("color", optionjson::Text(color, allocator), allocator);
    target.AddMember("image", optionjson::Text(image, allocator), allocator);
    target.AddMember("gradient", optionjson::Text(gradient, allocator), allocator);
    target.AddMember("type", ctype, allocator);
    // The key is spelled "raduis" here and in FromJson; both places and existing files depend on
    // that spelling.
    target.AddMember("raduis", static_cast<double>(radius), allocator);
    target.AddMember("angle", static_cast<double>(angle), allocator);
    target.AddMember("scalex", static_cast<double>(scalex), allocator);
    target.AddMember("scaley", static_cast<double>(scaley), allocator);
    target.AddMember("offx", static_cast<double>(offx), allocator);
    target.AddMember("offy", static_cast<double>(offy), allocator);
    return target;
}

// Precondition: `object` is a JSON object, because FindMember is called on it directly.
void PluginOptionsTitleBkgrd::FromJson(const rapidjson::Value& object, const std::string& currentFolder) {
    color = optionjson::ReadStringMember(object, "color", "#FFFFFFFF");
    // The image text is turned into a path with the help of `currentFolder`, so that folder must
    // be the one the item is loaded from.
    image = optionjson::EntityImagePath(optionjson::ReadStringMember(object, "image"), currentFolder);
    gradient = optionjson::ReadStringMember(object, "gradient", "[#FFFFFFFF-0.0x0.0,#FF111111-1.0x0.0]");
    ctype = optionjson::ReadIntMember(object, "ctype", 0);
    angle = optionjson::ReadFloatMember(object, "angle", 0.0f);
    radius = optionjson::ReadFloatMember(object, "raduis", 0.0f);
    scalex = optionjson::ReadFloatMember(object, "scalex", 1.0f);
    scaley = optionjson::ReadFloatMember(object, "scaley", 1.0f);
    offx = optionjson::ReadFloatMember(object, "offx", 0.0f);
    offy = optionjson::ReadFloatMember(object, "offy", 0.0f);
    // A numeric "scale" overrides both axes: "scale" 0.5 beats a "scaley" of 3. It has to stay
    // after the separate reads.
    auto scale = object.FindMember("scale");
    if (scale != object.MemberEnd() && scale->value.IsNumber())
        scalex = scaley = static_cast<float>(scale->value.GetDouble());
}
