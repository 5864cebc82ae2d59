/*
 * Extends the title fill with an image path, in JSON and when built from a text preset. The fill's
 * own members are written, read and built by the TitleColor code, and only "image" is handled
 * here.
 */
#include "src/model/effectmodel/Attribute/TitlePattern.h"

#include "src/model/effectmodel/Attribute/SettingValueJson.h"
#include "src/base/text/TextPresetAttris.h"

TitlePattern::~TitlePattern() = default;

rapidjson::Value TitlePattern::ToJson(rapidjson::Document& document) const {
    rapidjson::Value object(rapidjson::kObjectType);
    WriteMembers(object, document);
    // Leaving out an empty path loses nothing, because Unserialize turns a missing "image" back
    // into an empty string.
    if (!image.empty())
        object.AddMember("image", settingjson::MakeString(image, document), document.GetAllocator());
    return object;
}

bool TitlePattern::Unserialize(const rapidjson::Value& value) {
    static constexpr const char* kFunction = "TitlePattern::Unserialize";
    settingjson::RequireObject(value, kFunction);
    // The image is checked first so that a refused value changes nothing.
    const rapidjson::Value* imageMember = settingjson::Find(value, "image");
    std::string newImage =
        imageMember ? settingjson::ToString(*imageMember, "image", kFunction) : std::string();
    // The class name is required: an unqualified call would enter this override again.
    TitleColor::Unserialize(value);
    image = std::move(newImage);
    return true;
}

TitlePattern MakeTitlePattern(const brevanti::TextPresetAttris& record) {
    TitlePattern pattern;
    // Assigning through the base reference sets just the fill part; the image follows separately.
    static_cast<TitleColor&>(pattern) = MakeTitleColor(record);
    pattern.image = record.image;
    return pattern;
}
