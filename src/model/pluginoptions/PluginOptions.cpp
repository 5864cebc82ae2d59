/*
 * Writes the members common to all option kinds and converts the affect bits to and from text. A
 * derived kind calls this ToJson before adding its own members, because it starts by resetting the
 * target.
 */
#include "src/model/pluginoptions/PluginOptions.h"

#include "src/model/pluginoptions/PluginOptionMembers.h"

PluginOptions::~PluginOptions() = default;

// Searches for each word on its own, so order and separators do not matter and unknown words are
// ignored: "ctrl,data" gives 4 | 1 = 5, which AffectToText writes back as "data,ctrl".
int32_t PluginOptions::AffectFromText(const std::string& text) {
    int32_t bits = 0;
    if (text.find("data") != std::string::npos) bits |= kAffectData;
    if (text.find("block") != std::string::npos) bits |= kAffectBlock;
    if (text.find("ctrl") != std::string::npos) bits |= kAffectCtrl;
    return bits;
}

std::string PluginOptions::AffectToText(int32_t bits) {
    std::string text;
    for (auto [bit, name] : {std::pair<int32_t, const char*>{kAffectData, "data"},
                             {kAffectBlock, "block"},
                             {kAffectCtrl, "ctrl"}}) {
        if (!(bits & bit)) continue;
        if (!text.empty()) text += ",";
        text += name;
    }
    return text;
}

rapidjson::Value& PluginOptions::ToJson(rapidjson::Value& target,
                                        rapidjson::Document::AllocatorType& allocator) const {
    // Drops whatever the target held before, including members already added.
    target.SetObject();
    target.AddMember("editable", editable, allocator);
    target.AddMember("animate", animate, allocator);
    target.AddMember("title", optionjson::Text(title, allocator), allocator);
    target.AddMember("locate", optionjson::Text(location, allocator), allocator);
    target.AddMember("uuids", optionjson::Text(uuid, allocator), allocator);
    target.AddMember("type", type, allocator);
    // Bits without a name do not count: a value of 8 adds no member instead of an empty text.
    if (affect & (kAffectData | kAffectBlock | kAffectCtrl))
        target.AddMember("affect", optionjson::Text(AffectToText(affect), allocator), allocator);
    return target;
}
