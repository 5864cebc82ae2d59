/*
 * Builds the list of files in a package and carries it through JSON. In mode 0 the constructor
 * scans the source, a folder or a single file, and records paths and sizes. Other modes skip the
 * scan and leave the list to Unserialize. Serialize writes paths relative to the base folder, and
 * Unserialize takes back only those that IsSafeEntryPath accepts.
 */
#include "utils/lzma/LzmaTask.h"

#include <filesystem>

#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "utils/DirectroyOperations.h"
#include "utils/FileOperations.h"
#include "utils/Logging.h"
#include "utils/Md5.h"
#include "utils/SerializationException.h"
#include "utils/StringHelper.h"

namespace fs = std::filesystem;

namespace {

// 32 hex digits and the terminating zero.
std::string Md5Upper(const std::string& text) {
    char hex[33] = {};
    Md5HexUpperString(text.c_str(), hex);
    return hex;
}

std::string CompactJson(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    if (!value.Accept(writer)) return {};
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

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
        // With the parent as base, a single file is listed under its bare name.
        baseFolder = diropt::ParentPath(source);
        files.push_back({source, FileOperations::Size(source)});
    }
    // Hashes the source path as it was passed in, not the files' content.
    packageName = Md5Upper(source);
}

LzmaTask::~LzmaTask() = default;

rapidjson::Value LzmaTask::Serialize(rapidjson::Document& document) {
    auto& allocator = document.GetAllocator();
    rapidjson::Value list(rapidjson::kArrayType);
    for (const auto& entry : files) {
        std::string path = entry.path;
        // With base "/data/in", "/data/in/a/b.txt" is listed as "a/b.txt".
        if (!baseFolder.empty() && FileOperations::ToNativePath(entry.path, path))
            path = fs::path(path).lexically_relative(baseFolder).generic_string();
        rapidjson::Value item(rapidjson::kObjectType);
        // The allocator makes the value copy the text, since path dies with this iteration. The
        // returned list therefore lives only as long as the document.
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
    for (const auto& item : value.GetArray()) {
        // The order matters: a member is looked up only once it is known to exist. Passing the
        // length keeps a zero byte inside the path, so the check sees and refuses it instead of a
        // shortened name.
        const bool valid =
            item.IsObject() && item.HasMember("path") && item["path"].IsString() && item.HasMember("size") &&
            item["size"].IsUint64() &&
            IsSafeEntryPath(std::string(item["path"].GetString(), item["path"].GetStringLength()));
        if (!valid) {
            // Skipping an entry would hand its bytes to the next one: the whole list is refused.
            files.clear();
            throw SerializationException(
                FormatString("lzma file data format is incorrect \"%s\"", CompactJson(item).c_str()),
                BV_ORIGIN("LzmaTask::Unserialize"));
        }
        files.push_back({std::string(item["path"].GetString(), item["path"].GetStringLength()),
                         item["size"].GetUint64()});
    }
    return true;
}

bool LzmaTask::IsSafeEntryPath(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.size() >= 2 && path[1] == ':') return false;  // a drive prefix such as "C:"
    // As unsigned char, UTF-8 bytes from 0x80 up pass; as signed values they would fall below
    // 0x20.
    for (unsigned char c : path)
        if (c == '\\' || c < 0x20 || c == 0x7F) return false;
    // Whole names are compared, so "a/../b" is refused while "a..b" passes.
    std::vector<std::string> names;
    SplitString(path, "/", names);
    for (const auto& name : names)
        if (name.empty() || name == "." || name == "..") return false;
    return true;
}
