/*
 * Builds new content in a hidden temporary file beside the target and puts it in place by rename.
 * Write fills the open descriptor, Close sets the permissions and flushes, and Commit runs Close
 * itself before renaming. With keepReplaced, Commit first moves the old target to a second hidden
 * name, which Revert renames back and DropReplaced deletes. The committed flag tells the
 * destructor which leftover to remove.
 */
#include "utils/StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "utils/FileException.h"
#include "utils/SecureRandom.h"
#include "utils/StringHelper.h"

namespace {

// A name nobody can guess or plant beforehand.
std::string HiddenSibling(const std::string& folder, const std::string& name, const char* suffix) {
    // The 64 random bits become 16 hex digits: "/d" and "a.txt" with the value 255 and ".part"
    // give "/d/.a.txt.00000000000000ff.part".
    return folder + "/." + name +
           FormatString(".%016llx", static_cast<unsigned long long>(SecureRandom::Next64())) + suffix;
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
    // "a.txt" gives ".", "/a.txt" gives "/" and "/d/a.txt" gives "/d".
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : targetPath.substr(0, slash));
    const std::string name = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
    if (name.empty())
        throw FileOperations::FileException(targetPath, EISDIR, BV_ORIGIN("StagedFile::StagedFile"));
    // Only a name that is already taken is retried, each time with a fresh random one; other
    // errors end the loop at once.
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
    // write may take fewer bytes than asked: if 4 of 10 are taken, the next round sends the other
    // 6.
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
    // Mode 0 keeps what open gave, 0666 less the umask; fchmod sets other modes exactly, untouched
    // by the umask.
    if (mode != 0 && ::fchmod(descriptor, mode) != 0) error = errno;
    if (error == 0 && ::fsync(descriptor) != 0) error = errno;
    // The descriptor is closed even after an earlier failure, and the first error is the one
    // reported.
    if (::close(descriptor) != 0 && error == 0) error = errno;
    descriptor = -1;
    if (error != 0) throw FileOperations::FileException(targetPath, error, BV_ORIGIN("StagedFile::Close"));
}

void StagedFile::Commit(bool keepReplaced) {
    if (committed) return;
    Close();
    if (keepReplaced) {
        struct stat info {};
        // lstat looks at a link itself, so a link under the target's name is moved aside, not the
        // file it points to.
        if (::lstat(targetPath.c_str(), &info) == 0) {
            const size_t slash = targetPath.rfind('/');
            const std::string name = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
            const std::string aside = HiddenSibling(folder == "/" ? "" : folder, name, ".old");
            if (::rename(targetPath.c_str(), aside.c_str()) != 0)
                throw FileOperations::FileException(targetPath, errno, BV_ORIGIN("StagedFile::Commit"));
            replacedPath = aside;
        } else if (errno != ENOENT) {
            throw FileOperations::FileException(targetPath, errno, BV_ORIGIN("StagedFile::Commit"));
        }
    }
    if (::rename(temporaryPath.c_str(), targetPath.c_str()) != 0) {
        // Saved first, because the rename that puts the old file back may overwrite errno.
        const int error = errno;
        if (!replacedPath.empty() && ::rename(replacedPath.c_str(), targetPath.c_str()) == 0)
            replacedPath.clear();
        throw FileOperations::FileException(targetPath, error, BV_ORIGIN("StagedFile::Commit"));
    }
    committed = true;
    SyncFolder(folder);
}

// Without a kept file the target is unlinked, whether or not Commit had replaced one.
void StagedFile::Revert() noexcept {
    if (!committed) return;
    if (!replacedPath.empty()) {
        if (::rename(replacedPath.c_str(), targetPath.c_str()) == 0) replacedPath.clear();
    } else {
        ::unlink(targetPath.c_str());
    }
    // From here the destructor takes the Discard path, which leaves replacedPath alone.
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
