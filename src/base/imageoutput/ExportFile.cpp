#include "src/base/imageoutput/ExportFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "src/base/imageoutput/ExportTarget.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/SecureRandom.h"
#include "src/foundation/utils/StringHelper.h"

namespace {

const char kPrefix[] = ".pixelmend-export-";
const char kSuffix[] = ".tmp";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
constexpr size_t kSuffixLength = sizeof kSuffix - 1;
constexpr size_t kDigits = 16;

// Flushes the folder's entry table, so a name given in it survives a crash. Best effort.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// flock, retried when a signal interrupts the wait.
int Lock(int fd, int operation) {
    int result = 0;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// The errors of a file system that has no hard links at all (FAT, some network shares).
bool NoHardLinks(int code) {
    return code == EPERM || code == EOPNOTSUPP || code == EMLINK || code == ENOSYS;
}

}  // namespace

ExportFile::~ExportFile() {
    Discard();
}

bool ExportFile::Fail(const char* step, int code) {
    error = std::strerror(code);
    LOG_WARN("ExportFile: %s %s failed: %s", step,
             temporaryPath.empty() ? folder.c_str() : temporaryPath.c_str(), error.c_str());
    return false;
}

bool ExportFile::Create(const std::string& exportFolder) {
    Discard();
    folder = exportFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    committed = false;
    temporaryPath.clear();
    error.clear();
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string path = folder;
        path += "/";
        path += kPrefix;
        path += FormatString("%016llx", static_cast<unsigned long long>(SecureRandom::Next64()));
        path += kSuffix;
        // O_EXCL: a new file only, never an existing file or a link planted under the name.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return Fail("creating a temporary file in", errno);
        }
        // Held while the file lives, so RemoveStale of another export leaves it alone. A file system
        // without locks gives none; RemoveStale then can lock nothing there either and removes nothing.
        Lock(fd, LOCK_EX);
        // A RemoveStale that opened the file before the lock was taken may have removed it.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0 || !SameFile(held, named)) {
            ::close(fd);
            continue;
        }
        descriptor = fd;
        temporaryPath = path;
        return true;
    }
    return Fail("creating a temporary file in", EEXIST);
}

int ExportFile::DuplicateDescriptor() const {
    if (descriptor < 0) return -1;
    return ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
}

int ExportFile::TakeName(const std::string& path) {
    if (::link(temporaryPath.c_str(), path.c_str()) == 0) {
        // A leftover second name holds a complete copy; the next export into the folder removes it.
        if (::unlink(temporaryPath.c_str()) != 0)
            LOG_WARN("ExportFile: could not remove %s: %s", temporaryPath.c_str(), std::strerror(errno));
        return 0;
    }
    int code = errno;
    if (!NoHardLinks(code)) return code;
    if (::renameat2(AT_FDCWD, temporaryPath.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    code = errno;
    if (code != EINVAL && code != ENOSYS && code != EOPNOTSUPP) return code;
    // Neither links nor a rename that refuses to replace: the name is reserved by a new empty file,
    // which the rename then replaces.
    const int reserved = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (reserved < 0) return errno;
    ::close(reserved);
    if (::rename(temporaryPath.c_str(), path.c_str()) == 0) return 0;
    code = errno;
    ::unlink(path.c_str());
    return code;
}

bool ExportFile::Commit(ExportTarget& target, const std::function<bool(const std::string& path)>& reserved) {
    if (committed) return true;
    if (descriptor < 0) return Fail("naming", EBADF);
    // The data reaches the disk before any final name points at it.
    int result = 0;
    do {
        result = ::fsync(descriptor);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        Fail("flushing", errno);
        Discard();
        return false;
    }
    for (;;) {
        if (!target.FindFree(reserved)) {
            Fail("finding a free name for", EEXIST);
            Discard();
            return false;
        }
        const int code = TakeName(target.Path());
        if (code == 0) break;
        if (code == EEXIST) {
            // Taken since it was found free (another export into the folder): the next number.
            if (target.Next()) continue;
            Fail("finding a free name for", EEXIST);
        } else {
            Fail("naming", code);
        }
        Discard();
        return false;
    }
    committed = true;
    ::close(descriptor);
    descriptor = -1;
    SyncFolder(folder);
    return true;
}

void ExportFile::Discard() noexcept {
    // Removed while still locked, so no other export's RemoveStale races for the name.
    if (!committed && !temporaryPath.empty()) ::unlink(temporaryPath.c_str());
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
    if (!committed) temporaryPath.clear();
}

bool ExportFile::IsTemporaryName(const std::string& name) {
    if (name.size() != kPrefixLength + kDigits + kSuffixLength) return false;
    if (name.compare(0, kPrefixLength, kPrefix) != 0) return false;
    if (name.compare(kPrefixLength + kDigits, kSuffixLength, kSuffix) != 0) return false;
    for (size_t i = kPrefixLength; i < kPrefixLength + kDigits; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

int ExportFile::RemoveStale(const std::string& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return 0;
    const int listing = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0) ::close(listing);
        ::close(dir);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (!IsTemporaryName(name)) continue;
        const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        struct stat named {};
        // A living export holds its file locked; only an abandoned one can be locked here.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && Lock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named) &&
            ::unlinkat(dir, name.c_str(), 0) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    ::closedir(entries);
    ::close(dir);
    if (removed > 0)
        LOG_INFO("ExportFile: removed %d unfinished export file(s) in %s", removed, folder.c_str());
    return removed;
}
