/*
 * Turns the version map into JSON and back, with xz compression around it for files and received
 * data. Both loaders decompress under the same size and memory limits and hand the text to
 * LoadText; saving runs the other way, from JSON text to a compressed file.
 */
#include "src/base/update/VersionInfoList.h"

#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/Logging.h"
#include "src/platform/lzma/lzmahelper.h"

VersionInfoList::VersionInfoList() = default;
VersionInfoList::~VersionInfoList() = default;

rapidjson::Value VersionInfoList::Serialize(rapidjson::Document& document) {
    rapidjson::Value root(rapidjson::kObjectType);
    auto& allocator = document.GetAllocator();
    for (const auto& [name, version] : mVersions) {
        // Names and values are copied into the document's allocator, so the result does not depend
        // on mVersions but must not outlive that allocator's memory.
        root.AddMember(
            rapidjson::Value(name.c_str(), static_cast<rapidjson::SizeType>(name.size()), allocator),
            rapidjson::Value(version.c_str(), static_cast<rapidjson::SizeType>(version.size()), allocator),
            allocator);
    }
    return root;
}

bool VersionInfoList::Unserialize(const rapidjson::Value& value) {
    mVersions.clear();
    if (!value.IsObject()) return true;
    for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
        if (!member->value.IsString()) continue;
        // emplace leaves an existing key alone: {"a":"1","a":"2"} gives a = "1".
        mVersions.emplace(std::string(member->name.GetString(), member->name.GetStringLength()),
                          std::string(member->value.GetString(), member->value.GetStringLength()));
    }
    return true;
}

// Has no false result of its own; a failure gets out only as an exception, which the two loaders
// turn into false if it is a BvException.
bool VersionInfoList::LoadText(const std::vector<uint8_t>& text) {
    Parse(std::string(text.begin(), text.end()));
    return true;
}

bool VersionInfoList::LoadFile(const std::string& path) {
    try {
        // When decompression throws, LoadText is not reached and the earlier entries stay, so a
        // false result does not mean an empty list.
        return LoadText(LzmaHelper::DecompressFile(path, kMaxTextSize, kDecoderMemory));
    } catch (const BvException& e) {
        LOG_ERROR("%s", e.what());
        return false;
    }
}

bool VersionInfoList::LoadData(const std::vector<uint8_t>& data) {
    try {
        return LoadText(LzmaHelper::DecompressM2MVector(data, kMaxTextSize, kDecoderMemory));
    } catch (const BvException& e) {
        LOG_ERROR("%s", e.what());
        return false;
    }
}

void VersionInfoList::SaveFile(const std::string& path) {
    const std::string text = ToJsonString();
    LzmaHelper::CompressToFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), path);
}
