#pragma once
// What a package job does: pack a file or folder into a target folder (mode 0) or unpack a
// package (mode 1), with the package's file list. The list's JSON form is the file list at the
// head of every package: [{"path":"a/b.txt","size":12},...], paths relative to the packed folder.

#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "src/foundation/utils/Serialization.h"

class LzmaTask : public SerializationBase {
public:
    struct FileEntry {
        std::string path;
        uint64_t size = 0;
    };

    // Packing (mode 0) lists the files: every non-hidden file below a folder, in walk order, or the
    // one file given; entry paths are stored relative to `baseFolder` (the folder, or the file's
    // own folder). Unpacking (any other mode) lists nothing until the package's list is read.
    LzmaTask(std::string source, std::string target, int32_t mode);
    ~LzmaTask() override;

    void SetOutputDirectory(const std::string& folder) { outputDirectory = folder; }

    rapidjson::Value Serialize(rapidjson::Document& document) override;
    // Replaces `files` from a package's list. Anything but an array of {"path": safe relative path,
    // "size": unsigned 64-bit} is a SerializationException: a package is untrusted input.
    bool Unserialize(const rapidjson::Value& value) override;

    // True when `path` is a relative path made of "/"-separated names, none empty, "." or "..",
    // with no backslash, no drive prefix and no control character.
    static bool IsSafeEntryPath(const std::string& path);

    int32_t mode = 0;
    std::string source;
    std::string target;
    std::string packageName;
    std::string baseFolder;
    std::string outputDirectory;
    std::vector<FileEntry> files;
};
