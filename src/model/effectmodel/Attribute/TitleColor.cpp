/*
 * Converts a title fill between its members, its JSON object and a text preset record.
 * WriteMembers puts the fill's members into an object supplied by the caller, so ToJson here and
 * the one in TitlePattern share it. Unserialize replaces the whole fill rather than merging: a
 * member that is absent from the JSON gets a default, not its previous value.
 */
#include "src/model/effectmodel/Attribute/TitleColor.h"

#include "src/model/effectmodel/Attribute/SettingValueJson.h"
#include "src/base/text/StyledText.h"
#include "src/base/text/TextPresetAttris.h"

TitleColor::~TitleColor() = default;

void TitleColor::WriteMembers(rapidjson::Value& object, rapidjson::Document& document) const {
    rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
    object.AddMember("color", settingjson::MakeString(brevanti::ColorToHexString(color), document),
                     allocator);
    object.AddMember("lbl", lbl, allocator);
    object.AddMember("gradient", settingjson::MakeString(FormatGradient(gradient), document), allocator);
    object.AddMember("ctype", ctype, allocator);
    object.AddMember("angle", static_cast<double>(angle), allocator);
}

rapidjson::Value TitleColor::ToJson(rapidjson::Document& document) const {
    rapidjson::Value object(rapidjson::kObjectType);
    WriteMembers(object, document);
    return object;
}

bool TitleColor::Unserialize(const rapidjson::Value& value) {
    static constexpr const char* kFunction = "TitleColor::Unserialize";
    settingjson::RequireObject(value, kFunction);
    // Gradient, colour, kind and angle are converted into locals before the first assignment
    // below. An exception from one of these conversions therefore leaves the fill as it was.
    Gradient newGradient;
    if (const rapidjson::Value* m = settingjson::Find(value, "gradient")) {
        const std::string text = settingjson::ToString(*m, "gradient", kFunction);
        newGradient = ParseGradientText(text.data(), text.size());
    }
    // This differs from a default-constructed fill, whose colour is 0.
    uint32_t newColor = 0xFFFFFFFF;
    if (const rapidjson::Value* m = settingjson::Find(value, "color")) {
        newColor = brevanti::ColorFromHexString(settingjson::ToString(*m, "color", kFunction).c_str());
    }
    const rapidjson::Value* kindMember = settingjson::Find(value, "ctype");
    const rapidjson::Value* angleMember = settingjson::Find(value, "angle");
    const rapidjson::Value* lblMember = settingjson::Find(value, "lbl");
    const int32_t newKind = kindMember ? settingjson::ToInt(*kindMember, "ctype", kFunction) : 0;
    const double newAngle = angleMember ? settingjson::ToNumber(*angleMember, "angle", kFunction) : 0.0;
    // Both a missing "gradient" and a text that parses to no stops end up here.
    if (newGradient.empty()) ResetGradient(newGradient);

    gradient = std::move(newGradient);
    color = newColor;
    ctype = newKind;
    angle = static_cast<float>(newAngle);
    lbl = lblMember ? settingjson::ToBool(*lblMember) : true;
    return true;
}

// lbl is not taken from the record and keeps its default, true. The gradient is stored just as
// parsed, without the ResetGradient step of Unserialize.
TitleColor MakeTitleColor(const brevanti::TextPresetAttris& record) {
    TitleColor fill;
    fill.color = brevanti::ColorFromHexString(record.color.c_str());
    fill.gradient = ParseGradientText(record.gradient.data(), record.gradient.size());
    fill.angle = record.angle;
    fill.ctype = record.ctype;
    return fill;
}
