#include "src/platform/lzma/LzmaTask.h"

#include <filesystem>
#include <set>

#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/Md5.h"
#include "src/foundation/utils/Serialization.h"
#include "src/foundation/utils/SerializationException.h"
#include "src/foundation/utils/StringHelper.h"

namespace fs = std::filesystem;

LzmaTask::LzmaTask(std::string sourcePath, std::string targetPath, int32_t taskMode)
    : mode(taskMode), source(std::move(sourcePath)), target(std::move(targetPath)) {
    if (mode != 0) return;
    if (diropt::IsDirectory(source)) {
        // The walk gives paths in the native form ("/" only); the base must match them.
        FileOperations::ToNativePath(source, baseFolder);
        // Hidden entries are left out; a hidden folder is still walked, and its files that are not
        // hidden themselves are packed. Links to folders are not followed.
        diropt::TraverseDirectory(
            source, nullptr,
            [this](const std::string& path) {
                files.push_back({path, FileOperations::Size(path)});
                return true;
            },
            true, false);
    } else {
        baseFolder = diropt::ParentPath(source);
        files.push_back({source, FileOperations::Size(source)});
    }
    packageName = Md5HexUpper(source.data(), source.size());
}

LzmaTask::~LzmaTask() = default;

rapidjson::Value LzmaTask::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    rapidjson::Value list(rapidjson::kArrayType);
    for (const auto& entry : files) {
        std::string path = entry.path;
        if (!baseFolder.empty() && FileOperations::ToNativePath(entry.path, path))
            path = fs::path(path).lexically_relative(baseFolder).generic_string();
        rapidjson::Value item(rapidjson::kObjectType);
        item.AddMember(
            "path", rapidjson::Value(path.c_str(), static_cast<rapidjson::SizeType>(path.size()), allocator),
            allocator);
        item.AddMember("size", rapidjson::Value(static_cast<uint64_t>(entry.size)), allocator);
        list.PushBack(item, allocator);
    }
    return list;
}

bool LzmaTask::Unserialize(const rapidjson::Value& value) {
    files.clear();
    if (!value.IsArray())
        throw SerializationException("lzma filelist data format is incorrect",
                                     BV_ORIGIN("LzmaTask::Unserialize"));
    std::set<std::string> filePaths, folderPaths;
    for (const auto& item : value.GetArray()) {
        const bool valid =
            item.IsObject() && item.HasMember("path") && item["path"].IsString() && item.HasMember("size") &&
            item["size"].IsUint64() &&
            IsSafeEntryPath(std::string(item["path"].GetString(), item["path"].GetStringLength()));
        if (!valid) {
            // Skipping an entry would hand its bytes to the next one: the whole list is refused.
            files.clear();
            throw SerializationException(
                FormatString("lzma file data format is incorrect \"%s\"", JsonToString(item).c_str()),
                BV_ORIGIN("LzmaTask::Unserialize"));
        }
        std::string path(item["path"].GetString(), item["path"].GetStringLength());
        // Two entries under one name, or a name that is a file for one entry and a folder for
        // another ("x/y" and "x"), cannot all be unpacked: the list is refused before anything is
        // written.
        bool clash = filePaths.count(path) > 0 || folderPaths.count(path) > 0;
        for (size_t slash = path.find('/'); !clash && slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            const std::string folder = path.substr(0, slash);
            clash = filePaths.count(folder) > 0;
            folderPaths.insert(folder);
        }
        if (clash) {
            files.clear();
            throw SerializationException(
                FormatString("package entry path \"%s\" clashes with an earlier entry", path.c_str()),
                BV_ORIGIN("LzmaTask::Unserialize"));
        }
        filePaths.insert(path);
        files.push_back({std::move(path), item["size"].GetUint64()});
    }
    return true;
}

bool LzmaTask::IsSafeEntryPath(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.size() >= 2 && path[1] == ':') return false;  // a drive prefix such as "C:"
    for (unsigned char c : path)
        if (c == '\\' || c < 0x20 || c == 0x7F) return false;
    std::vector<std::string> names;
    SplitString(path, "/", names);
    for (const auto& name : names)
        if (name.empty() || name == "." || name == "..") return false;
    return true;
}
