/*
 * Keeps the output folder's journal in memory as maps and on disk as appended JSON lines. Load
 * fills the maps from the journals it finds, Open rewrites this share's records into a fresh file
 * and leaves a descriptor on it, and Record then changes the maps and appends a line through that
 * descriptor. Load therefore has to come before Open if old records are to survive, and Open
 * before Record. Put is the one place where entries and claims change, so Find and
 * IsClaimedByOther agree on which output a picture holds.
 */
#include "src/program/cli/CliManifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <QCryptographicHash>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = ".pixelmend-manifest-";
constexpr const char* kSuffix = ".jsonl";

// A write may take only part of the text or be interrupted by a signal, so it goes on from where
// the last one stopped until nothing is left. Empty text succeeds without a write, as when Open
// has no records to carry over.
bool WriteAll(int fd, const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// JSON escapes line breaks inside strings, so a record stays on one line even if a path holds one.
// The closing newline is what tells Load that the record was written whole.
std::string Line(const std::string& root, const std::string& relative, const CliManifest::Entry& entry) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    auto text = [&](const char* key, const std::string& value) {
        writer.Key(key);
        writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
    };
    writer.StartObject();
    text("root", root);
    text("path", relative);
    text("output", entry.output);
    // A reservation carries only root, path and output; the proof fields appear together once
    // there is a digest, and Load tells the two kinds apart by it.
    if (!entry.digest.empty()) {
        writer.Key("size");
        writer.Uint64(entry.size);
        text("sha256", entry.digest);
        writer.Key("inode");
        writer.Uint64(entry.inode);
        writer.Key("ctime_ns");
        writer.Int64(entry.changed);
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace

CliManifest::CliManifest(std::string outDir, int shardIndex, int shardCount) : outDir(std::move(outDir)) {
    // The parameter of the same name has been moved from by now, hence this->outDir. Share 0 of 4
    // in "out" gives out/.pixelmend-manifest-0-of-4.jsonl.
    path = (fs::path(this->outDir) / (std::string(kPrefix) + std::to_string(shardIndex) + "-of-" +
                                      std::to_string(shardCount) + kSuffix))
               .string();
}

CliManifest::~CliManifest() {
    if (fd >= 0) ::close(fd);
}

std::string CliManifest::Key(const std::string& root, const std::string& relative) {
    // A zero byte is in no path.
    return root + std::string(1, '\0') + relative;
}

void CliManifest::Load() {
    std::error_code error;
    for (fs::directory_iterator it(outDir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The extension test also leaves out the temporary file of Open, whose name ends in
        // .jsonl.tmp- and a process id.
        if (name.rfind(kPrefix, 0) != 0 || it->path().extension() != kSuffix) continue;
        const bool mine = it->path() == fs::path(path);
        std::ifstream in(it->path(), std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            // A line cut short by a kill has no newline and does not parse: it is not a record.
            if (in.eof()) break;
            rapidjson::Document document;
            document.Parse(line.c_str(), line.size());
            if (document.HasParseError() || !document.IsObject()) continue;
            auto text = [&](const char* key) {
                return document.HasMember(key) && document[key].IsString()
                           ? std::string(document[key].GetString(), document[key].GetStringLength())
                           : std::string();
            };
            const std::string root = text("root"), relative = text("path");
            // The inode stays 0 unless the line has one, which makes Proves go by the digest.
            Entry entry{text("output"), 0, text("sha256")};
            if (root.empty() || relative.empty() || entry.output.empty()) continue;
            if (!entry.digest.empty()) {
                if (!document.HasMember("size") || !document["size"].IsUint64()) continue;
                entry.size = document["size"].GetUint64();
                if (document.HasMember("inode") && document["inode"].IsUint64())
                    entry.inode = document["inode"].GetUint64();
                if (document.HasMember("ctime_ns") && document["ctime_ns"].IsInt64())
                    entry.changed = document["ctime_ns"].GetInt64();
            }
            // A recorded output must stay a file of this folder.
            const fs::path output = fs::path(entry.output).lexically_normal();
            // Normalizing first exposes a climb hidden in the middle: "a/../../b.png" becomes
            // "../b.png" and is refused, while "a/../b.png" stays inside and passes.
            if (output.is_absolute() || output.empty() || *output.begin() == "..") continue;
            const std::string key = Key(root, relative);
            // Later lines of a journal replace earlier ones for the same picture, so a proof takes
            // over from its reservation.
            Put(key, entry);
            names[key] = {root, relative};
            if (mine) own[key] = entry;
        }
    }
}

bool CliManifest::Open(std::string& error) {
    std::string text;
    // One line for each picture, whatever number of lines the old journal had. Load and Record set
    // names together with own, so the lookup finds each key.
    for (const auto& [key, entry] : own) text += Line(names[key].first, names[key].second, entry);
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    const int made = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (made < 0) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    // The sync comes before the rename, so the journal's name is not given to a file whose
    // contents are still unwritten. On failure the old journal stays in place.
    if (!WriteAll(made, text) || ::fsync(made) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::close(made);
        std::remove(temporary.c_str());
        return false;
    }
    ::close(made);
    // Appending keeps the compacted records just written and puts each new line after them.
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

const CliManifest::Entry* CliManifest::Find(const std::string& root, const std::string& relative) const {
    const auto found = entries.find(Key(root, relative));
    return found == entries.end() ? nullptr : &found->second;
}

bool CliManifest::Proves(const Entry& entry) const {
    if (entry.digest.empty()) return false;
    std::string digest;
    uint64_t size = 0;
    const std::string file = (fs::path(outDir) / entry.output).string();
    std::error_code error;
    // The size first: a file cut short is told without reading it.
    if (!fs::is_regular_file(file, error) || fs::file_size(file, error) != entry.size || error) return false;
    // An equal inode and change time spare the reading of the whole file; if either differs, the
    // digest decides, so a file that was merely copied back still passes.
    Entry now;
    if (entry.inode != 0 && Identify(file, now) && now.inode == entry.inode && now.changed == entry.changed)
        return true;
    return Digest(file, digest, size) && size == entry.size && digest == entry.digest;
}

bool CliManifest::Identify(const std::string& file, Entry& entry) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return false;
    entry.inode = static_cast<uint64_t>(info.st_ino);
    // Seconds and nanoseconds become one number: 5 s and 7 ns give 5000000007.
    entry.changed = static_cast<int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    return true;
}

bool CliManifest::IsClaimedByOther(const std::string& root, const std::string& relative,
                                   const std::string& output) const {
    const auto found = claims.find(output);
    if (found == claims.end()) return false;
    const std::string key = Key(root, relative);
    // Put removes emptied sets, so a set found here has at least one picture: two or more include
    // another one, and a single one is another unless it is this key.
    return found->second.size() > 1 || found->second.count(key) == 0;
}

void CliManifest::Put(const std::string& key, const Entry& entry) {
    const auto old = entries.find(key);
    // The old claim goes first, or a renamed output would stay taken. If a picture moves from
    // a.png to a_1.png, a.png loses its claim and is free again unless another picture names it.
    if (old != entries.end()) {
        const auto claim = claims.find(old->second.output);
        if (claim != claims.end() && claim->second.erase(key) && claim->second.empty()) claims.erase(claim);
    }
    entries[key] = entry;
    claims[entry.output].insert(key);
}

bool CliManifest::Record(const std::string& root, const std::string& relative, Entry entry,
                         std::string& error) {
    const std::string key = Key(root, relative);
    // The line is built before the entry is moved into own.
    const std::string line = Line(root, relative, entry);
    Put(key, entry);
    names[key] = {root, relative};
    own[key] = std::move(entry);
    return Append(line, error);
}

bool CliManifest::Append(const std::string& line, std::string& error) {
    if (fd < 0) {
        error = "the record " + path + " is not open";
        return false;
    }
    // One write and a sync: the line is on the disk before the output it names is begun or counted.
    if (!WriteAll(fd, line) || ::fdatasync(fd) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool CliManifest::Digest(const std::string& file, std::string& digest, uint64_t& size) {
    // By its bytes (a name need not be UTF-8, which QFile would take it for).
    const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::string block(1 << 20, '\0');
    // The size is counted from the bytes hashed, so it and the digest describe the same reading.
    size = 0;
    while (true) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(in);
            return false;
        }
        if (got == 0) break;
        size += static_cast<uint64_t>(got);
        hash.addData(QByteArrayView(block.data(), got));
    }
    ::close(in);
    digest = hash.result().toHex().toStdString();
    return true;
}
