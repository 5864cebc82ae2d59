#include "src/decoders/image/StillImageFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "src/foundation/utils/FileOperations.h"

namespace {

// Closes the descriptor when the constructor leaves, normally or by an exception.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// From this size on, a buffer is worth huge pages: an uncompressed 6000x4000 TIFF is 72 MB, whose
// 18,000 small pages cost as much to fault in as the decode itself.
constexpr size_t kHugePageFrom = size_t{4} << 20;

}  // namespace

void StillImageFile::Reserve(size_t bytes) {
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    if (bytes >= kHugePageFrom) {
        ::madvise(memory, bytes, MADV_HUGEPAGE);
        // Faulted in at once by the kernel rather than page by page under the read; a kernel
        // without it leaves the pages to the read.
        ::madvise(memory, bytes, MADV_POPULATE_WRITE);
    }
    auto* larger = static_cast<uint8_t*>(memory);
    if (data != nullptr) {
        std::copy(data, data + size, larger);
        ::munmap(data, capacity);
    }
    data = larger;
    capacity = bytes;
}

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
    if (S_ISREG(info.st_mode) && info.st_size == 0) return;

    try {
        // One byte over a regular file's size, so the read that finds the end needs no larger buffer;
        // a stream grows the buffer as it delivers.
        Reserve(S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) + 1 : 65536);
        for (;;) {
            if (size == capacity) Reserve(capacity * 2);
            const ssize_t count = ::read(file.fd, data + size, capacity - size);
            if (count < 0) {
                if (errno == EINTR) continue;
                throw FileOperations::FileException(path, "Failed to read file", BV_ORIGIN("StillImageFile"));
            }
            if (count == 0) break;
            size += static_cast<size_t>(count);
        }
    } catch (...) {
        if (data != nullptr) ::munmap(data, capacity);
        throw;
    }
}

StillImageFile::~StillImageFile() {
    if (data != nullptr) ::munmap(data, capacity);
}
