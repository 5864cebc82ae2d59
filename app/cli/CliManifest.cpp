/*
 * Keeps the record of finished outputs as JSON files in the output folder. Load merges the
 * manifests it finds there into `entries`, which answers IsDone and IsClaimedByOther, while `own`
 * holds just what this share's file contained or Record added. Save replaces this share's whole
 * file with `own`, so Load has to run first if earlier records are to survive. Record changes
 * memory only; nothing reaches the disk before Save.
 */
#include "app/cli/CliManifest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = ".pixelmend-manifest-";

}  // namespace

CliManifest::CliManifest(std::string outDir, int shardIndex, int shardCount) : outDir(std::move(outDir)) {
    // `this->` is needed because the parameter of the same name has already been moved from. Share
    // 0 of 4 gives ".pixelmend-manifest-0-of-4.json".
    path = (fs::path(this->outDir) / (std::string(kPrefix) + std::to_string(shardIndex) + "-of-" +
                                      std::to_string(shardCount) + ".json"))
               .string();
}

void CliManifest::Load() {
    std::error_code error;
    for (fs::directory_iterator it(outDir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The extension test also passes over leftover temporary files, whose names go on after
        // ".json" with ".tmp-" and a process id.
        if (name.rfind(kPrefix, 0) != 0 || it->path().extension() != ".json") continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        rapidjson::Document document;
        document.Parse(text.str().c_str());
        if (document.HasParseError() || !document.IsObject() || !document.HasMember("outputs") ||
            !document["outputs"].IsObject())
            continue;
        // Both paths are built from the same outDir text plus a file name, so a plain comparison
        // is enough to recognise this share's file.
        const bool mine = it->path() == fs::path(path);
        for (const auto& member : document["outputs"].GetObject()) {
            const auto& value = member.value;
            if (!value.IsObject() || !value.HasMember("output") || !value["output"].IsString() ||
                !value.HasMember("size") || !value["size"].IsUint64())
                continue;
            Entry entry{value["output"].GetString(), value["size"].GetUint64()};
            // A recorded output must stay a file of this folder.
            const fs::path relative = fs::path(entry.output).lexically_normal();
            // Normalising first exposes hidden climbs: "a/../../b" becomes "../b" and is refused,
            // while "a/../b" becomes "b" and passes.
            if (relative.is_absolute() || relative.empty() || *relative.begin() == "..") continue;
            entries[member.name.GetString()] = entry;
            if (mine) own[member.name.GetString()] = entry;
        }
    }
}

bool CliManifest::IsDone(const std::string& key, Entry* entry) const {
    const auto found = entries.find(key);
    if (found == entries.end()) return false;
    std::error_code error;
    const fs::path file = fs::path(outDir) / found->second.output;
    // `error` is tested last because file_size sets it when it fails. Only the size is compared,
    // not the content, and `entry` is left untouched unless the answer is true.
    if (!fs::is_regular_file(file, error) || fs::file_size(file, error) != found->second.size || error)
        return false;
    if (entry) *entry = found->second;
    return true;
}

bool CliManifest::IsClaimedByOther(const std::string& key, const std::string& output) const {
    for (const auto& [other, entry] : entries)
        if (other != key && entry.output == output) return true;
    return false;
}

void CliManifest::Record(const std::string& key, Entry entry) {
    // The copy has to come before the move, which may leave `entry` empty.
    entries[key] = entry;
    own[key] = std::move(entry);
}

bool CliManifest::Save(std::string& error) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("version");
    writer.Int(1);
    writer.Key("outputs");
    writer.StartObject();
    for (const auto& [key, entry] : own) {
        writer.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
        writer.StartObject();
        writer.Key("output");
        writer.String(entry.output.c_str(), static_cast<rapidjson::SizeType>(entry.output.size()));
        writer.Key("size");
        writer.Uint64(entry.size);
        writer.EndObject();
    }
    writer.EndObject();
    writer.EndObject();
    // The temporary file sits beside the target, so the rename stays within one file system; the
    // process id keeps concurrent processes off each other's temporary file.
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    const char* data = buffer.GetString();
    size_t left = buffer.GetSize();
    bool ok = true;
    while (left > 0) {
        // write may take less than asked: with 10000 bytes left and 4096 taken, the loop goes on
        // with 5904. An interrupted call is repeated, and a result of zero counts as failure so
        // the loop cannot spin.
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    // The data is flushed before the rename, so the final name does not come to stand for content
    // that a system crash could still lose.
    if (ok && ::fsync(fd) != 0) ok = false;
    // close may overwrite errno, so the cause of a failed write or flush is kept here. When `ok`
    // still holds below, the failure was the rename's and errno is current.
    const int saved = errno;
    ::close(fd);
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(ok ? errno : saved);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
