#include "common/ImageDecoder/StillImageFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "utils/FileOperations.h"

namespace {

// Closes the descriptor when the constructor leaves, normally or by an exception.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

StillImageFile::StillImageFile(const std::string& path) {
    std::string native;
    if (path.empty() || !FileOperations::ToNativePath(path, native)) {
        throw FileOperations::FileException(path, EINVAL, BV_ORIGIN("StillImageFile"));
    }
    Descriptor file;
    file.fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) throw FileOperations::FileException(path, errno, BV_ORIGIN("StillImageFile"));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0)
        throw FileOperations::FileException(path, errno, BV_ORIGIN("StillImageFile"));
    if (S_ISDIR(info.st_mode)) throw FileOperations::FileException(path, EISDIR, BV_ORIGIN("StillImageFile"));

    if (S_ISREG(info.st_mode)) {
        size = static_cast<size_t>(info.st_size);
        if (size == 0) return;
        // Private and writable: a library that writes into its input (none should) changes its own
        // copy of the page, never the file, and cannot fault.
        mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, file.fd, 0);
        if (mapping != MAP_FAILED) {
            // Decoders read from the start to the end.
            ::madvise(mapping, size, MADV_SEQUENTIAL);
            ::madvise(mapping, size, MADV_WILLNEED);
            data = static_cast<const uint8_t*>(mapping);
            return;
        }
        mapping = nullptr;
    }

    // Not mappable: read it whole, growing the buffer as the stream delivers.
    size_t capacity = S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 65536;
    size_t used = 0;
    copy.reset(new uint8_t[capacity]);
    for (;;) {
        if (used == capacity) {
            std::unique_ptr<uint8_t[]> larger(new uint8_t[capacity * 2]);
            std::copy(copy.get(), copy.get() + used, larger.get());
            copy = std::move(larger);
            capacity *= 2;
        }
        const ssize_t count = ::read(file.fd, copy.get() + used, capacity - used);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw FileOperations::FileException(path, "Failed to read file", BV_ORIGIN("StillImageFile"));
        }
        if (count == 0) break;
        used += static_cast<size_t>(count);
    }
    data = copy.get();
    size = used;
}

StillImageFile::~StillImageFile() {
    if (mapping != nullptr) ::munmap(mapping, size);
}
