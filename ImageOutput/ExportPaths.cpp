/*
 * Checks and cleans names for new folders and files, creates folders and removes files. The two
 * Creatable methods test in the same order (input and folder, permission, cleaned name, length)
 * and change nothing on disk. A name found free is free only at that moment, so whoever creates
 * the file must be ready to find it taken. File-system failures come back as error codes, not
 * exceptions.
 */
#include "ImageOutput/ExportPaths.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A name's UTF-8 form may not exceed what the file system stores.
constexpr size_t kMaxNameBytes = 255;
constexpr int kMaxNumbered = 100000;

bool IsWritableFolder(const std::string& folder) {
    // Adding an entry to a folder needs write and search permission together.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::path(path), ec);
}

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(path), ec);
    if (ec) return path;
    return absolute.lexically_normal().string();
}

}  // namespace

// Characters go first and the ends are trimmed afterwards, since a removal can expose a blank: "?
// a" becomes "a". name is overwritten even when nothing is left.
bool ExportPaths::SanitizeFileName(std::string& name) {
    static const std::string kInvalid = "\\/:*?\"<>|";
    std::string cleaned;
    for (const char c : name) {
        if (kInvalid.find(c) == std::string::npos) cleaned.push_back(c);
    }
    while (!cleaned.empty() && cleaned.front() == ' ') cleaned.erase(0, 1);
    while (!cleaned.empty() && (cleaned.back() == ' ' || cleaned.back() == '.')) cleaned.pop_back();
    static const std::array<const char*, 22> kReserved = {
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
        "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    for (const char* reserved : kReserved) {
        if (cleaned == reserved) {
            cleaned.resize(1);
            break;
        }
    }
    name = cleaned;
    return !name.empty();
}

int ExportPaths::CreatableDirName(const std::string& folder, std::string& name) {
    if (folder.empty() || name.empty() || !IsFolder(folder)) return BadInput;
    if (!IsWritableFolder(folder)) return NotWritable;
    std::string last = name;
    // Both separators count, so "a\b/" comes down to "b".
    for (char& c : last) {
        if (c == '\\') c = '/';
    }
    while (!last.empty() && last.back() == '/') last.pop_back();
    const size_t slash = last.rfind('/');
    if (slash != std::string::npos) last = last.substr(slash + 1);
    if (!SanitizeFileName(last)) return EmptyName;
    if (last.size() > kMaxNameBytes) return NoRoom;
    name = last;
    return Ok;
}

int ExportPaths::CreatableFilePath(std::string& path) {
    if (path.empty()) return BadInput;
    // path holds the absolute form from here on, even when a later check fails.
    path = AbsolutePath(path);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return BadInput;
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    std::string fileName = path.substr(slash + 1);
    if (fileName.empty() || !IsFolder(folder)) return BadInput;
    if (!IsWritableFolder(folder)) return NotWritable;
    if (!SanitizeFileName(fileName)) return EmptyName;

    const size_t dot = fileName.rfind('.');
    // A leading dot does not start an extension. "a.b.png" splits into "a.b" and ".png", so its
    // first numbered name is "a.b_1.png".
    const std::string stem = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : fileName.substr(dot);
    const std::string base = folder == "/" ? "/" : folder + "/";

    std::string candidate = stem + extension;
    for (int n = 1; Exists(base + candidate); ++n) {
        if (n > kMaxNumbered) return NoRoom;
        candidate = stem + "_" + std::to_string(n) + extension;
    }
    // Measured last, because the number adds to the length.
    if (candidate.size() > kMaxNameBytes) return NoRoom;
    path = base + candidate;
    return Ok;
}

bool ExportPaths::CreateDirectories(const std::string& path, std::string& error) {
    std::error_code ec;
    fs::create_directories(fs::path(path), ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return IsFolder(path);
}

std::string ExportPaths::BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // "a.tar.gz" gives "a.tar", and ".png" gives an empty name.
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

bool ExportPaths::Exists(const std::string& path) {
    std::error_code ec;
    // Looks at the link itself, so a dangling symbolic link still counts as a taken name.
    return fs::exists(fs::symlink_status(fs::path(path), ec)) && !ec;
}

bool ExportPaths::Remove(const std::string& path) {
    std::error_code ec;
    // Also false when there was nothing to remove.
    return fs::remove(fs::path(path), ec) && !ec;
}
