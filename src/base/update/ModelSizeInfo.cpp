/*
 * Reads a JSON object of arrays into a map from name to byte count, passing over members of
 * another shape without failing the whole document.
 */
#include "src/base/update/ModelSizeInfo.h"

#include <charconv>

#include "src/base/update/DocumentTexts.h"

ModelSizeInfo::ModelSizeInfo() = default;
ModelSizeInfo::~ModelSizeInfo() = default;

rapidjson::Value ModelSizeInfo::Serialize(rapidjson::Document&) {
    return rapidjson::Value(rapidjson::kObjectType);
}

// The text must be bare hexadecimal digits: "1f" gives 31, while "0x1f" stops at the x and gives
// 0, as does empty text.
uint64_t ModelSizeInfo::ParseHexSize(const std::string& text) {
    uint64_t size = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, size, 16);
    // Half-read text ("1fzz") is as unreadable as none: a wrong size would fail a good download.
    if (error != std::errc() || at != end) return 0;
    return size;
}

bool ModelSizeInfo::Unserialize(const rapidjson::Value& value) {
    if (!value.IsObject()) return true;
    for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
        const rapidjson::Value& entry = member->value;
        if (!entry.IsArray() || entry.Size() < 2 || !entry[1].IsString()) continue;
        // emplace keeps the first size when a name repeats.
        mSizes.emplace(DocumentTexts::NameOf(member->name), ParseHexSize(DocumentTexts::NameOf(entry[1])));
    }
    return true;
}
