/*
 * Builds the key of a custom model from its name and scale, and turns its facts into JSON and
 * back. The pixel conventions are booleans in memory and words in the JSON, so both directions
 * must use the same spellings. The file path is not written; whoever reads an entry has to supply
 * it.
 */
#include "src/inference/modelmanager/CustomModelEntry.h"

#include <cctype>

// StyleOf never yields a "_", so the one before the "x" is the only one in the key: "a_b" at scale
// 2 gives "a-b_x2".
std::string CustomModelEntry::Key() const {
    return StyleOf(name) + "_x" + std::to_string(scale);
}

std::string CustomModelEntry::StyleOf(const std::string& name) {
    std::string style;
    // The unsigned type matters: isalnum is undefined for negative values, and the test against
    // 0x80 could not succeed with a signed char.
    for (unsigned char c : name) {
        // Bytes of UTF-8 sequences are kept: they are no separator of keys.
        if (std::isalnum(c) || c == '-' || c >= 0x80)
            style.push_back(static_cast<char>(c));
        else
            style.push_back('-');
    }
    return style;
}

rapidjson::Value CustomModelEntry::ToJson(rapidjson::Document::AllocatorType& allocator) const {
    rapidjson::Value value(rapidjson::kObjectType);
    // StringRef stores the pointer without copying, so keys must be literals. The content is
    // copied, as the entry may be gone before the JSON is written.
    auto text = [&](const char* key, const std::string& content) {
        value.AddMember(rapidjson::StringRef(key), rapidjson::Value(content.c_str(), allocator), allocator);
    };
    text("name", name);
    text("sha256", sha256);
    value.AddMember("scale", scale, allocator);
    text("layout", channelsLast ? "NHWC" : "NCHW");
    text("type", float16 ? "float16" : "float32");
    text("range", range255 ? "0..255" : "0..1");
    text("order", bgr ? "BGR" : "RGB");
    text("conventionsFrom", conventionsFrom);
    value.AddMember("width", fixedWidth, allocator);
    value.AddMember("height", fixedHeight, allocator);
    value.AddMember("reach", reach, allocator);
    value.AddMember("secondsPerMegapixel", secondsPerMegapixel, allocator);
    return value;
}

bool CustomModelEntry::FromJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    // Reading goes into a copy that replaces the entry only at the end, so a refusal leaves no
    // field half changed.
    CustomModelEntry read = *this;
    auto text = [&value](const char* key, std::string& target) {
        auto found = value.FindMember(key);
        if (found != value.MemberEnd() && found->value.IsString()) target = found->value.GetString();
    };
    // An absent member or one of another type keeps the value the entry had. A scale written as
    // 4.0 is a double to rapidjson and is passed over too.
    auto integer = [&value](const char* key, int& target) {
        auto found = value.FindMember(key);
        if (found != value.MemberEnd() && found->value.IsInt()) target = found->value.GetInt();
    };
    std::string layout, type, range, order;
    text("name", read.name);
    text("sha256", read.sha256);
    integer("scale", read.scale);
    text("layout", layout);
    text("type", type);
    text("range", range);
    text("order", order);
    text("conventionsFrom", read.conventionsFrom);
    integer("width", read.fixedWidth);
    integer("height", read.fixedHeight);
    integer("reach", read.reach);
    auto speed = value.FindMember("secondsPerMegapixel");
    if (speed != value.MemberEnd() && speed->value.IsNumber())
        read.secondsPerMegapixel = speed->value.GetDouble();
    // The check covers the merged values: with no "scale" member a new entry keeps 1 and passes,
    // while 9 is refused.
    if (read.name.empty() || read.scale < 1 || read.scale > 8) return false;
    // Unlike the other fields, these four do not keep their former value: an absent or unknown
    // word sets them to false, meaning NCHW, float32, 0..1 and RGB.
    read.channelsLast = layout == "NHWC";
    read.float16 = type == "float16";
    read.range255 = range == "0..255";
    read.bgr = order == "BGR";
    *this = read;
    return true;
}
