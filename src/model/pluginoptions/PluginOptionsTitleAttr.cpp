/*
 * Converts the layout settings of a title to and from JSON. Reading assigns each field, so values
 * held before the call do not survive it, and a single "scale" may then replace both axis scales.
 */
#include "src/model/pluginoptions/PluginOptionsTitleAttr.h"

#include "src/model/pluginoptions/PluginOptionMembers.h"

PluginOptionsTitleAttr::~PluginOptionsTitleAttr() = default;

// Writes the two axis scales separately; a "scale" given on input is not written back under that
// name.
rapidjson::Value& PluginOptionsTitleAttr::ToJson(rapidjson::Value& target,
                                                 rapidjson::Document::AllocatorType& allocator) const {
    PluginOptions::ToJson(target, allocator);
    target.AddMember("dir", dir, allocator);
    target.AddMember("align", align, allocator);
    target.AddMember("cs", cs, allocator);
    target.AddMember("ls", ls, allocator);
    target.AddMember("scalex", static_cast<double>(scalex), allocator);
    target.AddMember("scaley", static_cast<double>(scaley), allocator);
    target.AddMember("angle", static_cast<double>(angle), allocator);
    target.AddMember("posx", static_cast<double>(posx), allocator);
    target.AddMember("posy", static_cast<double>(posy), allocator);
    target.AddMember("force", force, allocator);
    target.AddMember("ismask", ismask, allocator);
    return target;
}

// `object` must be a JSON object, which ParseOption checks beforehand. The folder is unused
// because no field here is a path.
void PluginOptionsTitleAttr::FromJson(const rapidjson::Value& object, const std::string& currentFolder) {
    (void)currentFolder;
    dir = optionjson::ReadIntMember(object, "dir", 0);
    align = optionjson::ReadIntMember(object, "align", 0);
    cs = optionjson::ReadIntMember(object, "cs", 0);
    ls = optionjson::ReadIntMember(object, "ls", 0);
    scalex = optionjson::ReadFloatMember(object, "scalex", 1.0f);
    scaley = optionjson::ReadFloatMember(object, "scaley", 1.0f);
    angle = optionjson::ReadFloatMember(object, "angle", 0.0f);
    posx = optionjson::ReadFloatMember(object, "posx", 0.5f);
    posy = optionjson::ReadFloatMember(object, "posy", 0.5f);
    force = optionjson::ReadBoolMember(object, "force");
    ismask = optionjson::ReadBoolMember(object, "ismask");
    // Read after "scalex" and "scaley" so that it wins: "scalex" 1.5 with "scale" 2 gives 2 on
    // both axes. A "scale" that is not a number is ignored.
    auto scale = object.FindMember("scale");
    if (scale != object.MemberEnd() && scale->value.IsNumber())
        scalex = scaley = static_cast<float>(scale->value.GetDouble());
}
