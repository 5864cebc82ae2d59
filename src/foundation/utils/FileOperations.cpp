#include "src/foundation/utils/FileOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "src/foundation/utils/LastErrorException.h"
#include "src/foundation/utils/StagedFile.h"
#include "src/foundation/utils/StdErrorCodeException.h"
#include "src/foundation/utils/StringHelper.h"

namespace FileOperations {

namespace {

// Closes the File on the way out of an operation that opened it itself; a File that was open
// before the operation stays open.
class CloseGuard {
public:
    explicit CloseGuard(File& file) : file(file), wasOpen(file.IsOpen()) {
        if (!wasOpen) file.OpenStored();
    }
    CloseGuard(const CloseGuard&) = delete;
    CloseGuard& operator=(const CloseGuard&) = delete;
    ~CloseGuard() {
        if (!wasOpen) file.Close();
    }

private:
    File& file;
    bool wasOpen;
};

int WhenceOf(int origin) {
    switch (origin) {
        case 0:
            return SEEK_SET;
        case 1:
            return SEEK_CUR;
        case 2:
            return SEEK_END;
        default:
            return -1;
    }
}

// Writes all of `size` bytes, retrying short writes; returns 0 or an errno value.
int WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// Flushes the folder's entry table, so a rename into it survives a crash. Best effort.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string FolderOf(const std::string& nativePath) {
    const size_t slash = nativePath.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return nativePath.substr(0, slash);
}

// Writes a new file beside `target` through `fill` and renames it over the target (StagedFile).
// The new file is created with `mode` when it is not 0 (before the umask otherwise). On failure
// the new file is removed and the errno value returned; the target is untouched.
int ReplaceFile(const std::string& target, const std::function<int(int)>& fill, mode_t mode) {
    try {
        StagedFile staged(target, mode);
        if (const int error = fill(staged.Descriptor())) return error;
        staged.Commit();
        return 0;
    } catch (const FileException& e) {
        return e.ErrorNumber() != 0 ? e.ErrorNumber() : EIO;
    }
}

// Copies the regular file `source` over `target`; returns 0 or an errno value.
int CopyFileContents(const std::string& source, const std::string& target) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat info {};
    if (::fstat(in, &info) != 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(in);
        return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    }
    const int result = ReplaceFile(
        target,
        [in](int out) {
            std::vector<char> buffer(1 << 18);
            for (;;) {
                const ssize_t n = ::read(in, buffer.data(), buffer.size());
                if (n < 0) {
                    if (errno == EINTR) continue;
                    return errno;
                }
                if (n == 0) return 0;
                if (const int error = WriteAll(out, buffer.data(), static_cast<size_t>(n))) return error;
            }
        },
        info.st_mode & 07777);
    ::close(in);
    return result;
}

}  // namespace

bool ToNativePath(const std::string& path, std::string& native) {
    if (path.find('\0') != std::string::npos) return false;
    native = path;
    // On this system "\\" is a character of a name ("back\\slash.jpg" is one file): a path that
    // names something as written keeps it, and so does a new file in a folder that exists as
    // written; only the rest is read in the Windows form.
    if (native.find('\\') == std::string::npos) return true;
    struct stat info {};
    if (::lstat(native.c_str(), &info) == 0) return true;
    const size_t slash = native.rfind('/');
    if (slash != std::string::npos && native.find('\\') < slash &&
        ::lstat(native.substr(0, slash).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return true;
    ReplaceChar('\\', '/', native);
    return true;
}

File::File() = default;

File::File(std::string path, std::string mode) : path(std::move(path)), mode(std::move(mode)) {}

File::~File() {
    Close();
}

void File::Open(const std::string& newPath, const std::string& newMode) {
    Close();
    path = newPath;
    mode = newMode;
    std::string native;
    if (!ToNativePath(path, native) || path.empty() || mode.empty() || mode.find('\0') != std::string::npos) {
        throw FileException(path, EINVAL, BV_ORIGIN("FileOperations::File::Open"));
    }
    // Close-on-exec: programs this process starts must not inherit its files.
    FILE* opened = std::fopen(native.c_str(), (mode + "e").c_str());
    if (!opened) throw FileException(path, errno, BV_ORIGIN("FileOperations::File::Open"));
    // A folder opens as a stream here but reads nothing; refuse it as the file it is not.
    struct stat info {};
    if (::fstat(fileno(opened), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(opened);
        throw FileException(path, EISDIR, BV_ORIGIN("FileOperations::File::Open"));
    }
    stream = opened;
}

void File::OpenStored() {
    Open(std::string(path), std::string(mode));
}

void File::Close() {
    if (stream) {
        std::fclose(stream);
        stream = nullptr;
    }
}

void File::Reset(std::string newPath, std::string newMode) {
    Close();
    path = std::move(newPath);
    mode = std::move(newMode);
}

std::unique_ptr<char[]> File::Read(size_t itemSize, size_t& itemCount) {
    if (itemSize == 0 || itemCount == 0) return nullptr;
    if (itemCount > (SIZE_MAX - 1) / itemSize) {
        throw FileException(path, ENOMEM, BV_ORIGIN("FileOperations::File::Read"));
    }
    CloseGuard guard(*this);
    std::unique_ptr<char[]> data(new char[itemSize * itemCount + 1]);
    errno = 0;
    const size_t read = std::fread(data.get(), itemSize, itemCount, stream);
    if (read == 0) {
        // At the end of the file there is no system error; say so rather than show a stale one.
        const int error = std::ferror(stream) && errno != 0 ? errno : ENODATA;
        throw LastErrorException(static_cast<uint32_t>(error), BV_ORIGIN("FileOperations::File::Read"));
    }
    itemCount = read;
    data[read * itemSize] = '\0';
    return data;
}

std::unique_ptr<char[]> File::ReadAll(uint64_t* size) {
    if (size) *size = 0;
    CloseGuard guard(*this);
    const uint64_t total = Size();
    if (total == 0) return nullptr;
    if (total > SIZE_MAX - 1) throw FileException(path, EFBIG, BV_ORIGIN("FileOperations::File::ReadAll"));
    std::unique_ptr<char[]> data(new char[total + 1]);
    const size_t read = std::fread(data.get(), 1, total, stream);
    if (read != total)
        throw FileException(path, "Failed to read file", BV_ORIGIN("FileOperations::File::ReadAll"));
    data[total] = '\0';
    if (size) *size = total;
    return data;
}

size_t File::ReadBuffer(void* buffer, size_t itemSize, size_t& itemCount) {
    if (itemSize == 0 || itemCount == 0 || buffer == nullptr) {
        itemCount = 0;
        return 0;
    }
    CloseGuard guard(*this);
    itemCount = std::fread(buffer, itemSize, itemCount, stream);
    return itemCount;
}

bool File::ReadLine(std::string& line) {
    if (!stream) return false;
    char buffer[1024];
    if (!std::fgets(buffer, sizeof buffer, stream)) return false;
    line.assign(buffer);
    return true;
}

void File::Write(const void* data, size_t itemSize, size_t itemCount) {
    if (!stream) throw FileException(path, "no file open", BV_ORIGIN("FileOperations::File::Write"));
    if (itemCount == 0) return;
    if (data == nullptr || std::fwrite(data, itemSize, itemCount, stream) != itemCount) {
        throw FileException(path, "Failed to write file", BV_ORIGIN("FileOperations::File::Write"));
    }
}

void File::OpenAndWrite(const void* data, size_t itemSize, size_t itemCount) {
    const bool wasOpen = IsOpen();
    {
        CloseGuard guard(*this);
        Write(data, itemSize, itemCount);
        if (!wasOpen) {
            // Buffered data reaches the file only here; a failure now means the write failed.
            FILE* closing = stream;
            stream = nullptr;
            if (std::fclose(closing) != 0) {
                throw FileException(path, "Failed to write file", BV_ORIGIN("FileOperations::File::Write"));
            }
        }
    }
}

void File::Sync() {
    if (!stream) throw FileException(path, "no file open", BV_ORIGIN("FileOperations::File::Sync"));
    if (std::fflush(stream) != 0 || ::fsync(fileno(stream)) != 0) {
        throw FileException(path, errno, BV_ORIGIN("FileOperations::File::Sync"));
    }
}

bool File::Seek(int origin, int64_t offset) {
    if (!stream) return false;
    const int whence = WhenceOf(origin);
    if (whence < 0) throw FileException(path, "seek mode exception", BV_ORIGIN("FileOperations::File::Seek"));
    return ::fseeko(stream, static_cast<off_t>(offset), whence) == 0;
}

int64_t File::Tell() const {
    if (!stream) return 0;
    return static_cast<int64_t>(::ftello(stream));
}

uint64_t File::Size() {
    CloseGuard guard(*this);
    const off_t noted = ::ftello(stream);
    if (noted < 0) throw FileException(path, errno, BV_ORIGIN("FileOperations::File::Size"));
    if (::fseeko(stream, 0, SEEK_END) != 0)
        throw FileException(path, errno, BV_ORIGIN("FileOperations::File::Size"));
    const off_t end = ::ftello(stream);
    const int endError = errno;
    ::fseeko(stream, noted, SEEK_SET);
    if (end < 0) throw FileException(path, endError, BV_ORIGIN("FileOperations::File::Size"));
    return static_cast<uint64_t>(end);
}

bool Copy(const std::string& source, const std::string& target) {
    std::string from, to;
    int error = EINVAL;
    if (ToNativePath(source, from) && ToNativePath(target, to) && !from.empty() && !to.empty()) {
        error = CopyFileContents(from, to);
    }
    if (error != 0) throw LastErrorException(static_cast<uint32_t>(error), BV_ORIGIN("FileOperations::Copy"));
    return true;
}

bool Move(const std::string& source, const std::string& target, bool writeThrough) {
    std::string from, to;
    if (!ToNativePath(source, from) || !ToNativePath(target, to) || from.empty() || to.empty()) {
        throw LastErrorException(EINVAL, BV_ORIGIN("FileOperations::Move"));
    }
    if (::rename(from.c_str(), to.c_str()) == 0) {
        if (writeThrough) SyncFolder(FolderOf(to));
        return true;
    }
    int error = errno;
    if (error == EXDEV) {
        // Another file system: the copy is complete and synced before the source goes.
        error = CopyFileContents(from, to);
        if (error == 0 && ::unlink(from.c_str()) != 0) error = errno;
    }
    if (error != 0) throw LastErrorException(static_cast<uint32_t>(error), BV_ORIGIN("FileOperations::Move"));
    return true;
}

bool Exists(const std::string& path) {
    std::string native;
    if (!ToNativePath(path, native) || native.empty()) return false;
    struct stat info {};
    // A link counts as something even when its target is missing: the name is taken.
    return ::lstat(native.c_str(), &info) == 0;
}

bool Remove(const std::string& path) {
    std::string native;
    if (!ToNativePath(path, native) || native.empty()) return false;
    std::error_code ec;
    return std::filesystem::remove(native, ec) && !ec;
}

uint64_t Size(const std::string& path) {
    std::string native;
    std::error_code ec;
    uint64_t size = 0;
    if (!ToNativePath(path, native)) {
        ec = std::make_error_code(std::errc::invalid_argument);
    } else {
        size = std::filesystem::file_size(native, ec);
    }
    if (ec) throw StdErrorCodeException(ec, BV_ORIGIN("FileOperations::Size"));
    return size;
}

bool IsWritable(const std::string& folder) {
    std::string native;
    if (folder.empty() || !ToNativePath(folder, native) || native.empty()) return false;
    // A file without a name: nothing of the check is left in the folder, whenever the process dies,
    // and nothing another process made there is touched.
    const int fd = ::open(native.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // File systems without unnamed files say so with one of these; the others are the answer
    // (no access, read-only, no folder, no room for a file).
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    struct statvfs volume {};
    if (::statvfs(native.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0) return false;
    return ::faccessat(AT_FDCWD, native.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

void WriteFileAtomically(const std::string& path, const void* data, size_t size) {
    std::string native;
    if (!ToNativePath(path, native) || native.empty() || (data == nullptr && size != 0)) {
        throw FileException(path, EINVAL, BV_ORIGIN("FileOperations::WriteFileAtomically"));
    }
    struct stat info {};
    // An existing file keeps its permissions.
    const mode_t mode = ::stat(native.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
    const int error = ReplaceFile(
        native, [&](int fd) { return WriteAll(fd, static_cast<const char*>(data), size); }, mode);
    if (error != 0) throw FileException(path, error, BV_ORIGIN("FileOperations::WriteFileAtomically"));
}

std::string GetFileName(const std::string& path) {
    std::string p = path;
    ReplaceChar('\\', '/', p);
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

namespace {
template <typename S>
S BaseNameOf(S p, typename S::value_type slashChar, typename S::value_type dotChar) {
    const size_t slash = p.rfind(slashChar);
    const size_t dot = p.rfind(dotChar);
    const size_t start = slash == S::npos ? 0 : slash + 1;
    if (dot == S::npos || (slash != S::npos && dot < slash)) return p.substr(start);
    return p.substr(start, dot - start);
}
}  // namespace

std::string GetBaseName(const std::string& path) {
    std::string p = path;
    ReplaceChar('\\', '/', p);
    return BaseNameOf(p, '/', '.');
}

std::u16string GetBaseNameW(const std::u16string& path) {
    std::u16string p = path;
    ReplaceCharW(u'\\', u'/', p);
    return BaseNameOf(p, u'/', u'.');
}

std::string GetExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string GetDirectory(const std::string& path) {
    std::string p = path;
    ReplaceChar('\\', '/', p);
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

}  // namespace FileOperations

std::string ToShortPath(const std::string& path) {
    return path;
}
