/*
 * Converts a title's styled characters and its fill to and from JSON, with the characters and the
 * gradient each packed into one string. Unserialize first converts those two strings, the kind and
 * the angle into locals, then assigns the members. It replaces the previous content completely, so
 * a JSON object without "chars" clears the text.
 */
#include "src/model/effectmodel/Attribute/TitleData.h"

#include <stdexcept>

#include "src/model/effectmodel/Attribute/SettingValueJson.h"
#include "src/base/text/StyledText.h"
#include "src/foundation/utils/SerializationException.h"

TitleData::~TitleData() = default;

rapidjson::Value TitleData::ToJson(rapidjson::Document& document) const {
    rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("chars", settingjson::MakeString(brevanti::FormatStyledText(chars), document),
                     allocator);
    object.AddMember("gradient", settingjson::MakeString(FormatGradient(gradient), document), allocator);
    object.AddMember("lbl", lbl, allocator);
    object.AddMember("ctype", ctype, allocator);
    object.AddMember("angle", static_cast<double>(angle), allocator);
    return object;
}

bool TitleData::Unserialize(const rapidjson::Value& value) {
    static constexpr const char* kFunction = "TitleData::Unserialize";
    settingjson::RequireObject(value, kFunction);
    brevanti::StyledText newChars;
    if (const rapidjson::Value* m = settingjson::Find(value, "chars")) {
        const std::string text = settingjson::ToString(*m, "chars", kFunction);
        // ParseStyledText reports bad text as std::range_error. It is translated here so that
        // callers can handle it like the other serialization errors; exceptions of other types
        // pass through unchanged.
        try {
            newChars = brevanti::ParseStyledText(text);
        } catch (const std::range_error&) {
            throw SerializationException("member \"chars\" is not valid UTF-8",
                                         BV_ORIGIN("TitleData::Unserialize"));
        }
    }
    Gradient newGradient;
    if (const rapidjson::Value* m = settingjson::Find(value, "gradient")) {
        const std::string text = settingjson::ToString(*m, "gradient", kFunction);
        newGradient = ParseGradientText(text.data(), text.size());
    }
    const rapidjson::Value* kindMember = settingjson::Find(value, "ctype");
    const rapidjson::Value* angleMember = settingjson::Find(value, "angle");
    const rapidjson::Value* lblMember = settingjson::Find(value, "lbl");
    const int32_t newKind = kindMember ? settingjson::ToInt(*kindMember, "ctype", kFunction) : 0;
    const double newAngle = angleMember ? settingjson::ToNumber(*angleMember, "angle", kFunction) : 0.0;
    // The test is made on the parsed result, so an absent member and a text without stops are
    // treated alike.
    if (newGradient.empty()) ResetGradient(newGradient);

    // From here on the old content is overwritten. A new conversion that can throw belongs above
    // this line, or a failed read would leave old and new members mixed.
    chars = std::move(newChars);
    gradient = std::move(newGradient);
    ctype = newKind;
    angle = static_cast<float>(newAngle);
    lbl = lblMember ? settingjson::ToBool(*lblMember) : true;
    return true;
}
