/*
 * Answers questions about paths, creates, removes and walks folders, and turns a wanted name into
 * one that can be created. The diropt functions that take a path convert it with ToNativePath
 * first; if that fails, simple queries return a fallback, while creating, removing and making
 * absolute throw. For a new file, GetCreatableFilePath makes the path absolute, then has the name
 * cleaned, split and shortened, and finally numbered if it is taken. The name functions create
 * nothing and no state is kept between calls.
 */
#include "src/foundation/utils/DirectroyOperations.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>
#include <vector>

#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/LastErrorException.h"
#include "src/foundation/utils/StdErrorCodeException.h"
#include "src/foundation/utils/StringHelper.h"

namespace fs = std::filesystem;

namespace {

// The native form of a path for the filesystem calls that pass their own errors on: a zero byte
// becomes the filesystem error such a call would give for an invalid path.
fs::path NativeOrThrow(const std::string& path, const char* operation) {
    std::string native;
    if (!FileOperations::ToNativePath(path, native)) {
        throw fs::filesystem_error(operation, std::make_error_code(std::errc::invalid_argument));
    }
    return fs::path(native);
}

// "/a/b/" -> "/a/b"; the root stays.
std::string WithoutTrailingSlashes(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

namespace diropt {

// Returns the folder of the running program's file, not the working directory. readlink writes no
// terminating zero, so the text is built from the returned length.
std::string CurrentPath() {
    std::array<char, PATH_MAX> buffer{};
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) throw LastErrorException(static_cast<uint32_t>(errno), BV_ORIGIN("diropt::CurrentPath"));
    // readlink cuts a longer target without an error, so a completely filled buffer counts as too
    // long.
    if (static_cast<size_t>(length) >= buffer.size()) {
        throw LastErrorException(ENAMETOOLONG, BV_ORIGIN("diropt::CurrentPath"));
    }
    return FileOperations::GetDirectory(std::string(buffer.data(), static_cast<size_t>(length)));
}

// The path is normalised as text only: "/x/a/../b" becomes "/x/b" without a look at the disk. It
// need not exist, and links are not resolved.
std::string AbsolutePath(const std::string& path) {
    return fs::absolute(NativeOrThrow(path, "absolute")).lexically_normal().string();
}

// Skips the leading elements both paths share, then climbs out of what is left of the base.
// "/a/b/c" seen from "/a/d" gives "../b/c", or the unchanged argument with insideOnly. Equal paths
// give an empty text.
std::string RelativePath(const std::string& path, const std::string& base, bool insideOnly) {
    try {
        // A trailing slash would add an empty last element when the path is iterated, and a base
        // of "/a/" would then not match the start of "/a/b".
        const fs::path full = fs::path(WithoutTrailingSlashes(AbsolutePath(path)));
        const fs::path from = fs::path(WithoutTrailingSlashes(AbsolutePath(base)));
        if (full.root_name() != from.root_name()) return path;
        auto p = full.begin();
        auto b = from.begin();
        while (p != full.end() && b != from.end() && p->string() == b->string()) {
            ++p;
            ++b;
        }
        std::vector<std::string> parts;
        // Base elements left over mean that the target does not lie inside the base; each one
        // costs a "..".
        if (b != from.end()) {
            if (insideOnly) return path;
            for (; b != from.end(); ++b) parts.emplace_back("..");
        }
        for (; p != full.end(); ++p) parts.push_back(p->string());
        std::string result;
        for (const std::string& part : parts) {
            if (!result.empty()) result += '/';
            result += part;
        }
        return result;
    } catch (const fs::filesystem_error& e) {
        // The two paths are those carried by the caught error, not the arguments. They are empty
        // when NativeOrThrow raised it.
        throw BvException(
            FormatString("what: %s \npath1: %s \npath2: %s \nmessage: %s \n", e.what(),
                         e.path1().string().c_str(), e.path2().string().c_str(), e.code().message().c_str()),
            BV_ORIGIN("diropt::RelativePath"));
    }
}

// Missing parents are created as well. A path that already exists gives true whatever its kind, so
// true alone does not say that it is a folder.
bool CreateDirectories(const std::string& path) {
    const fs::path native = NativeOrThrow(path, "create_directories");
    if (fs::exists(native)) return true;
    return fs::create_directories(native);
}

// Deletes a whole tree, or a single file. A link is removed itself and its target stays. A path
// that does not exist is no error.
void RemoveDirectories(const std::string& path) {
    std::string native;
    std::error_code ec;
    if (!FileOperations::ToNativePath(path, native)) {
        ec = std::make_error_code(std::errc::invalid_argument);
    } else {
        fs::remove_all(native, ec);
        // An entry removed by someone else between listing and removal is gone, as wanted: the walk
        // is tried once more, and a tree that no longer exists is no failure.
        if (ec == std::errc::no_such_file_or_directory) {
            ec.clear();
            fs::remove_all(native, ec);
            std::error_code exists;
            // The second error code tells "not there" from "could not check"; only a definite
            // absence clears the failure.
            if (ec && !fs::exists(native, exists) && !exists) ec.clear();
        }
    }
    if (ec) throw StdErrorCodeException(ec, BV_ORIGIN("diropt::RemoveDirectories"));
}

// Links are followed, so a link whose target is gone does not exist here. An error, such as a
// parent folder that may not be searched, also reads as false.
bool Exists(const std::string& path) {
    std::string native;
    if (!FileOperations::ToNativePath(path, native) || native.empty()) return false;
    std::error_code ec;
    const fs::file_status status = fs::status(native, ec);
    return !ec && fs::exists(status);
}

bool IsDirectory(const std::string& path) {
    std::string native;
    if (!FileOperations::ToNativePath(path, native) || native.empty()) return false;
    std::error_code ec;
    return fs::is_directory(native, ec) && !ec;
}

// Goes by the leading dot: ".git" and ".git/" are hidden, "." and ".." are not. Invalid, empty and
// missing paths count as hidden. lstat looks at a link itself, so one with a missing target is
// still judged by its name.
bool IsHidden(const std::string& path) {
    std::string native;
    if (!FileOperations::ToNativePath(path, native) || native.empty()) return true;
    struct stat info {};
    if (::lstat(native.c_str(), &info) != 0) return true;
    const std::string name = FileOperations::GetFileName(WithoutTrailingSlashes(native));
    return name.size() > 1 && name[0] == '.' && name != "..";
}

// A trailing slash means an empty name: "a/b" gives "b", "a/b/" gives "".
std::string FileName(const std::string& path) {
    std::string native;
    if (!FileOperations::ToNativePath(path, native)) return {};
    return fs::path(native).filename().string();
}

// Only the last element goes, and after a trailing slash that element is empty: "/a/b/" gives
// "/a/b", while "/a/b" gives "/a".
std::string ParentPath(const std::string& path) {
    std::string native;
    if (!FileOperations::ToNativePath(path, native)) return {};
    return fs::path(native).parent_path().string();
}

// On Linux a path such as "/a/b" has no root name, so the result is empty.
std::string RootName(const std::string& path) {
    std::string native;
    if (!FileOperations::ToNativePath(path, native)) return {};
    return fs::path(native).root_name().string();
}

// On failure both outputs keep the values the caller put in them, so those should be set
// beforehand.
void DiskSpace(const std::string& folder, uint64_t& freeBytes, uint64_t& totalBytes) {
    std::string native;
    if (!FileOperations::ToNativePath(folder, native) || native.empty()) return;
    struct statvfs info {};
    if (::statvfs(native.c_str(), &info) != 0) return;
    // Block counts are in units of f_frsize. f_bfree includes blocks reserved for privileged
    // users, so an ordinary process may be able to write less than this.
    freeBytes = static_cast<uint64_t>(info.f_bfree) * info.f_frsize;
    totalBytes = static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
}

namespace {

// Links are judged by their target: one to a folder goes to onFolder. Everything that is not a
// folder goes to onFile, special files and links without a target included. An empty callback
// skips its kind.
void Report(const fs::path& entry, const EntryCallback& onFolder, const EntryCallback& onFile,
            bool includeHidden) {
    std::error_code ec;
    const fs::file_status status = fs::status(entry, ec);
    // A missing target is let through so that a broken link can still be reported; other errors
    // end the walk.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        throw fs::filesystem_error("status", entry, ec);
    }
    const std::string text = entry.string();
    // An entry deleted since it was listed counts as hidden and is dropped here; with
    // includeHidden it still reaches onFile.
    if (!includeHidden && IsHidden(text)) return;
    if (fs::is_directory(status)) {
        if (onFolder) onFolder(text);
    } else if (onFile) {
        onFile(text);
    }
}

}  // namespace

// A start folder that is missing or cannot be examined ends the call quietly, while errors during
// the walk, those thrown by the callbacks included, leave as BvException. Entries come in no
// sorted order, but a folder is reported before its contents. Leaving out hidden entries concerns
// the report alone: the contents of a hidden folder are still walked and judged by their own
// names.
void TraverseDirectory(const std::string& folder, const EntryCallback& onFolder, const EntryCallback& onFile,
                       bool recursive, bool includeHidden) {
    std::string native;
    if (!FileOperations::ToNativePath(folder, native) || native.empty()) return;
    std::error_code ec;
    const fs::file_status status = fs::status(native, ec);
    if (ec || !fs::exists(status)) return;
    try {
        if (recursive) {
            // Folder links are reported but not entered (no follow_directory_symlink).
            for (auto it = fs::recursive_directory_iterator(native); it != fs::recursive_directory_iterator();
                 ++it) {
                Report(it->path(), onFolder, onFile, includeHidden);
            }
        } else {
            for (const fs::directory_entry& entry : fs::directory_iterator(native)) {
                Report(entry.path(), onFolder, onFile, includeHidden);
            }
        }
    } catch (const std::exception& e) {
        throw BvException::FromStdException(e, BV_ORIGIN("diropt::TraverseDirectory"));
    } catch (...) {
        throw BvException("An exception occurred while traversing the directory",
                          BV_ORIGIN("diropt::TraverseDirectory"));
    }
}

}  // namespace diropt

namespace FileOperations {

namespace {

// Reserved so that exported names stay usable on every system the files may travel to.
constexpr std::string_view kInvalidCharacters = "\\/:*?\"<>|";
// Leading dots are not stripped, so ".profile" keeps its name; trailing dots are.
constexpr std::string_view kLeadingStrip = " ";
constexpr std::string_view kTrailingStrip = " .";
// Names that Windows reserves for devices.
const std::array<std::string_view, 22> kReservedNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// A file name on this system may not exceed 255 bytes.
constexpr size_t kMaxNameBytes = 255;
// Room kept for the "_N" suffix of a numbered name.
constexpr int kSuffixRoom = 3;
// Numbered names tried before giving up; only a folder crowded beyond reason reaches it.
constexpr long long kMaxNumberedTries = 100000;

// These values are the first half of a pair; one left at the end of a text would be half a
// character.
bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// Cuts `text` to at most `units` UTF-16 units without splitting a surrogate pair.
void CutUnits(std::u16string& text, size_t units) {
    if (text.size() <= units) return;
    text.resize(units);
    if (!text.empty() && IsHighSurrogate(text.back())) text.pop_back();
}

// The folder without the separators at its end ("/" stays "/").
std::string WithoutSlashes(std::string folder) {
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

// Also true for an empty text, which is why MakeUniqueName tests for that before std::stoull,
// which would throw.
bool AllDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The bytes of the first UTF-8 character of `text`.
std::string FirstCharacter(const std::string& text) {
    if (text.empty()) return {};
    // Bytes of the form 10xxxxxx continue a character, so a two-byte letter followed by "a" gives
    // length 2.
    size_t length = 1;
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) ++length;
    return text.substr(0, length);
}

}  // namespace

// Expects a bare name, since separators are removed too. Forbidden characters go first because
// that can bring blanks and dots to the ends: "? a:." becomes " a." and then "a". False means that
// nothing was left, and the name is then empty.
bool SanitizeFileName(std::string& name) {
    std::string cleaned;
    cleaned.reserve(name.size());
    for (char c : name) {
        if (kInvalidCharacters.find(c) == std::string_view::npos) cleaned += c;
    }
    const size_t first = cleaned.find_first_not_of(kLeadingStrip);
    cleaned.erase(0, first == std::string::npos ? cleaned.size() : first);
    while (!cleaned.empty() && kTrailingStrip.find(cleaned.back()) != std::string_view::npos)
        cleaned.pop_back();
    // Only an exact match of the whole name is changed: "NUL" becomes "N", while "NUL.txt" stays.
    for (std::string_view reserved : kReservedNames) {
        if (cleaned == reserved) {
            cleaned.resize(1);
            break;
        }
    }
    name = std::move(cleaned);
    return !name.empty();
}

// Splits a name into a stem that fits and, if asked for, an extension with its dot; with a null
// extension the whole name is the stem. The limit returned is the room for the stem in bytes, less
// the suffix reserve. False means that the folder path or extension leaves no room, or that no
// usable stem remains.
bool FitFileName(const std::string& folder, const std::string& name, std::string& baseName, int& limit,
                 std::string* extension) {
    const std::u16string wideName = Utf8ToWide(name);
    std::u16string stem = wideName;
    std::u16string ext;
    if (extension) {
        stem = GetBaseNameW(wideName);
        const size_t dot = wideName.rfind(u'.');
        if (dot != std::u16string::npos) ext = wideName.substr(dot + 1);
    }
    // So long an ending is taken as part of the name: "notes.from last meeting" is kept whole as
    // the stem.
    if (ext.size() > 12) {
        stem = wideName;
        ext.clear();
    }
    const std::u16string dotted = ext.empty() ? std::u16string() : u"." + ext;
    // This system's limits, in bytes: a name within NAME_MAX, the whole path (its "/" and the
    // terminating zero counted) within PATH_MAX.
    const std::string dottedUtf8 = WideToUtf8(dotted);
    const long long pathRoom =
        static_cast<long long>(PATH_MAX) - 2 - static_cast<long long>(WithoutSlashes(folder).size());
    // The tighter limit rules. For "report.txt" in a folder path of 200 bytes, 3894 and 255 give
    // 255, less 4 for ".txt" is 251, and the limit becomes 248.
    const long long room = std::min<long long>(pathRoom, static_cast<long long>(kMaxNameBytes)) -
                           static_cast<long long>(dottedUtf8.size());
    if (room <= 0) return false;
    limit = static_cast<int>(std::max<long long>(room - kSuffixRoom, 1));
    // Only what does not fit goes, whole characters from the end of the stem.
    std::string stemUtf8 = WideToUtf8(stem);
    while (!stem.empty() && static_cast<long long>(stemUtf8.size()) > limit) {
        // Removing the second half of a surrogate pair leaves the first at the end, which CutUnits
        // drops as well. The UTF-8 size is measured anew because characters differ in length.
        CutUnits(stem, stem.size() - 1);
        stemUtf8 = WideToUtf8(stem);
    }
    baseName = stemUtf8;
    if (extension) *extension = dottedUtf8;
    // Cleaned after cutting, since a cut can leave a blank or dot at the end.
    return SanitizeFileName(baseName);
}

// A free name stays as it is; otherwise a number is added or an existing one continued: "photo"
// becomes "photo_2" and "photo_7" becomes "photo_8". What counts as taken is up to the callback.
// Nothing is reserved, so the answer holds only for the moment of the check.
bool MakeUniqueName(const std::string& folder, std::string& baseName, int limit, const std::string& extension,
                    const std::function<bool(const std::string&)>& exists) {
    const auto pathOf = [&](const std::string& base) { return JoinPath(folder, base + extension, "/"); };
    if (!exists(pathOf(baseName))) return true;

    std::string root = baseName;
    unsigned long long counter = 1;
    std::vector<std::string> pieces;
    SplitString(baseName, "_", pieces);
    // A counter too long for a number is part of the name, not a counter.
    if (pieces.size() >= 2 && AllDigits(pieces.back()) && pieces.back().size() <= 18) {
        counter = pieces.back().empty() ? 0 : std::stoull(pieces.back());
        root = baseName.substr(0, baseName.rfind('_'));
    }
    bool cut = false;
    for (long long tries = 0; tries < kMaxNumberedTries; ++tries) {
        ++counter;
        const std::string candidate = root + "_" + std::to_string(counter);
        // The first candidate over the limit is still tried. If it is taken, numbering restarts
        // from the first character, as in "p_1"; a second overflow gives up.
        if (Utf8ToWide(candidate).size() > static_cast<size_t>(std::max(limit, 0))) {
            if (cut) return false;
            cut = true;
            root = FirstCharacter(root);
            counter = 0;
        }
        if (!exists(pathOf(candidate))) {
            baseName = candidate;
            return true;
        }
    }
    return false;
}

// Checks a folder name and replaces it with its cleaned form, which can happen even when a later
// check fails. It is neither shortened nor numbered, and an existing folder of that name is no
// obstacle.
int GetCreatableDirName(const std::string& folder, std::string& name) {
    if (folder.empty() || name.empty() || folder.find('\0') != std::string::npos ||
        name.find('\0') != std::string::npos || !diropt::Exists(folder)) {
        return kCreatableBadInput;
    }
    if (!IsWritable(folder)) return kCreatableNotWritable;
    // Normalising the joined path first leaves just the last element: "x/../y" becomes "y".
    name = GetFileName(diropt::AbsolutePath(JoinPath(folder, name, "/")));
    if (!SanitizeFileName(name)) return kCreatableEmptyName;
    std::string base;
    int limit = 0;
    if (!FitFileName(folder, name, base, limit) || name.size() > kMaxNameBytes) return kCreatableNoRoom;
    return kCreatableOk;
}

// Turns a wished-for path into a free one: "/tmp/a?.txt" becomes "/tmp/a.txt", or "/tmp/a_2.txt"
// when that is taken. The folder must already exist. The argument is made absolute early and stays
// so when a later step fails.
int GetCreatableFilePath(std::string& path) {
    // A zero byte has to be caught here, because AbsolutePath would throw for it instead of giving
    // a result code.
    if (path.empty() || path.find('\0') != std::string::npos) return kCreatableBadInput;
    path = diropt::AbsolutePath(path);
    const std::string folder = GetDirectory(path);
    std::string fileName = GetFileName(path);
    if (folder.empty() || folder == "." || fileName.empty() || !diropt::Exists(folder)) {
        return kCreatableBadInput;
    }
    if (!IsWritable(folder)) return kCreatableNotWritable;
    if (!SanitizeFileName(fileName)) return kCreatableEmptyName;
    std::string base;
    std::string extension;
    int limit = 0;
    if (!FitFileName(folder, fileName, base, limit, &extension)) return kCreatableNoRoom;
    if (!MakeUniqueName(folder, base, limit, extension, [](const std::string& p) { return Exists(p); })) {
        return kCreatableNoRoom;
    }
    // MakeUniqueName measures UTF-16 units, so a numbered name with non-ASCII letters can pass
    // there and still take more than 255 bytes.
    if (base.size() + extension.size() > kMaxNameBytes) return kCreatableNoRoom;
    path = JoinPath(folder, base + extension, "/");
    return kCreatableOk;
}

}  // namespace FileOperations
