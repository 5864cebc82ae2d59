#pragma once
// A version file: module name -> version text (the MD5 digest of the module's package), kept as one
// xz stream of compact JSON. The same form serves the local version files, a server's
// "updateinfo.json" and the copy a run stores beside the unpacked files.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "src/foundation/utils/Serialization.h"

class VersionInfoList : public SerializationBase {
public:
    // Version data is tiny; a reply that decodes to more, or asks the decoder for more memory, is
    // not a version file.
    static constexpr uint64_t kMaxTextSize = 1ull << 20;
    static constexpr uint64_t kDecoderMemory = 64ull << 20;

    VersionInfoList();
    ~VersionInfoList() override;

    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // String members become entries (the first of a repeated name wins); other members are
    // skipped; a root that is not an object gives an empty list.
    bool Unserialize(const rapidjson::Value& value) override;

    // False (with an ERROR line) when the file is missing, not one xz stream, too large or not JSON.
    bool LoadFile(const std::string& path);
    bool LoadData(const std::vector<uint8_t>& data);
    // Replaces the file whole; throws BvException.
    void SaveFile(const std::string& path);

    std::map<std::string, std::string> mVersions;

private:
    bool LoadText(const std::vector<uint8_t>& text);
};
