#include "src/foundation/utils/StagedFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>  // renameat2

#include "src/foundation/utils/FileException.h"
#include "src/foundation/utils/SecureRandom.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

// A name nobody can guess or plant beforehand.
std::string HiddenSibling(const std::string& folder, const std::string& name, const char* suffix) {
    return folder + "/." + name +
           FormatString(".%016llx", static_cast<unsigned long long>(SecureRandom::Next64())) + suffix;
}

// Whether `found` names a temporary file a StagedFile makes: "." + a name + "." + 16 lower-case
// hexadecimal digits + ".part"; with `name` given, of that target name only.
bool IsPartName(const std::string& found, const std::string& name) {
    const std::string tail = ".part";
    const size_t end = 1 + 16 + tail.size();  // ".<digits>.part"
    if (found.size() < 2 + end || found[0] != '.' ||
        found.compare(found.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const size_t dot = found.size() - end;
    if (found[dot] != '.') return false;
    for (size_t i = dot + 1; i < dot + 17; ++i) {
        const auto c = static_cast<unsigned char>(found[i]);
        if (!std::isxdigit(c) || std::isupper(c)) return false;
    }
    return name.empty() || (dot - 1 == name.size() && found.compare(1, dot - 1, name) == 0);
}

// Removes the plain files of StagedFile's naming in the open folder `fd` (which it closes) and in
// its folders, `depth` levels down at most; links are neither followed nor removed.
void RemovePartsBelow(int fd, int depth) {
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string found = entry->d_name;
        if (found == "." || found == "..") continue;
        struct stat info {};
        if (::fstatat(fd, found.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode) && depth > 0) {
            const int sub = ::openat(fd, found.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) RemovePartsBelow(sub, depth - 1);
        } else if (S_ISREG(info.st_mode) && IsPartName(found, std::string())) {
            ::unlinkat(fd, found.c_str(), 0);
        }
    }
    ::closedir(listing);
}

// Flushes the folder's entry table, so a rename in it survives a crash. Best effort.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

StagedFile::StagedFile(std::string target, mode_t newMode) : targetPath(std::move(target)), mode(newMode) {
    // Same folder as the target, so Commit is a rename within one file system.
    const size_t slash = targetPath.rfind('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : targetPath.substr(0, slash));
    const std::string name = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
    if (name.empty())
        throw FileOperations::FileException(targetPath, EISDIR, BV_ORIGIN("StagedFile::StagedFile"));
    for (int attempt = 0; attempt < 8 && descriptor < 0; ++attempt) {
        temporaryPath = HiddenSibling(folder == "/" ? "" : folder, name, ".part");
        // O_EXCL: a new file only, never an existing file or a link planted under the name.
        descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            throw FileOperations::FileException(targetPath, errno, BV_ORIGIN("StagedFile::StagedFile"));
    }
    if (descriptor < 0)
        throw FileOperations::FileException(targetPath, EEXIST, BV_ORIGIN("StagedFile::StagedFile"));
}

StagedFile::~StagedFile() {
    // A file kept aside is dropped only after a commit that stands: if Revert could not put it
    // back, it stays (hidden) rather than being lost.
    if (committed) {
        DropReplaced();
    } else {
        Discard();
    }
}

void StagedFile::Write(const void* bytes, size_t length) {
    if (descriptor < 0)
        throw FileOperations::FileException(targetPath, EBADF, BV_ORIGIN("StagedFile::Write"));
    const auto* at = static_cast<const char*>(bytes);
    while (length > 0) {
        const ssize_t n = ::write(descriptor, at, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileOperations::FileException(targetPath, errno, BV_ORIGIN("StagedFile::Write"));
        }
        at += n;
        length -= static_cast<size_t>(n);
    }
}

void StagedFile::Close() {
    if (descriptor < 0) return;
    int error = 0;
    if (mode != 0 && ::fchmod(descriptor, mode) != 0) error = errno;
    if (error == 0 && ::fsync(descriptor) != 0) error = errno;
    if (::close(descriptor) != 0 && error == 0) error = errno;
    descriptor = -1;
    if (error != 0) throw FileOperations::FileException(targetPath, error, BV_ORIGIN("StagedFile::Close"));
}

void StagedFile::Commit(bool keepReplaced) {
    if (committed) return;
    Close();
    if (keepReplaced) {
        struct stat info {};
        if (::lstat(targetPath.c_str(), &info) == 0) {
            // The target's name must hold a whole file at every moment, old or new: a crash between
            // moving the old file aside and renaming the new one in would leave it only under a
            // hidden name. One exchange swaps both names at once; the old file then waits under the
            // temporary name.
            if (::renameat2(AT_FDCWD, temporaryPath.c_str(), AT_FDCWD, targetPath.c_str(), RENAME_EXCHANGE) ==
                0) {
                replacedPath = temporaryPath;
                temporaryPath.clear();
                committed = true;
                SyncFolder(folder);
                return;
            }
            if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
                throw FileOperations::FileException(targetPath, errno, BV_ORIGIN("StagedFile::Commit"));
            // A file system without the exchange: the old file gets a second name first, so the
            // rename below replaces the target in one step.
            KeepReplacedAside(info);
        } else if (errno != ENOENT) {
            throw FileOperations::FileException(targetPath, errno, BV_ORIGIN("StagedFile::Commit"));
        }
    }
    if (::rename(temporaryPath.c_str(), targetPath.c_str()) != 0) {
        const int error = errno;
        // The target still holds the old file; its second name goes.
        if (!replacedPath.empty()) ::unlink(replacedPath.c_str());
        replacedPath.clear();
        throw FileOperations::FileException(targetPath, error, BV_ORIGIN("StagedFile::Commit"));
    }
    committed = true;
    SyncFolder(folder);
}

void StagedFile::KeepReplacedAside(const struct stat& info) {
    const char* const origin = "StagedFile::Commit";
    const size_t slash = targetPath.rfind('/');
    const std::string name = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
    const std::string aside = HiddenSibling(folder == "/" ? "" : folder, name, ".old");
    // A hard link costs nothing; a file system without links gets a copy of a plain file.
    if (::link(targetPath.c_str(), aside.c_str()) == 0) {
        replacedPath = aside;
        return;
    }
    if (!S_ISREG(info.st_mode)) throw FileOperations::FileException(targetPath, EINVAL, BV_ORIGIN(origin));
    const int in = ::open(targetPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) throw FileOperations::FileException(targetPath, errno, BV_ORIGIN(origin));
    const int out = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        throw FileOperations::FileException(targetPath, error, BV_ORIGIN(origin));
    }
    replacedPath = aside;
    int error = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) error = errno;
            break;
        }
        for (ssize_t done = 0; done < n && error == 0;) {
            const ssize_t written = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (written < 0 && errno != EINTR) error = errno;
            if (written > 0) done += written;
        }
        if (error != 0) break;
    }
    if (error == 0 && ::fsync(out) != 0) error = errno;
    ::close(in);
    if (::close(out) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(aside.c_str());
        replacedPath.clear();
        throw FileOperations::FileException(targetPath, error, BV_ORIGIN(origin));
    }
}

void StagedFile::Revert() noexcept {
    if (!committed) return;
    if (!replacedPath.empty()) {
        if (::rename(replacedPath.c_str(), targetPath.c_str()) == 0) replacedPath.clear();
    } else {
        ::unlink(targetPath.c_str());
    }
    committed = false;
    SyncFolder(folder);
}

void StagedFile::DropReplaced() noexcept {
    if (replacedPath.empty()) return;
    ::unlink(replacedPath.c_str());
    replacedPath.clear();
}

void StagedFile::Discard() noexcept {
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
    if (!committed && !temporaryPath.empty()) ::unlink(temporaryPath.c_str());
}

void StagedFile::RemoveStaleTemporaries(const std::string& target) noexcept {
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) return;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string found = entry->d_name;
        // Exactly what the constructor makes for this target.
        if (!IsPartName(found, name)) continue;
        // Only plain files: a link or folder of that name is not ours to remove.
        struct stat info {};
        if (::fstatat(fd, found.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(fd, found.c_str(), 0);
    }
    ::closedir(listing);
}

void StagedFile::RemoveStaleTemporariesBelow(const std::string& folder) noexcept {
    // Deep enough for any package's layout; a deeper tree is not walked further.
    constexpr int kMaxDepth = 64;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) RemovePartsBelow(fd, kMaxDepth);
}
