#include "src/base/imageoutput/OutputStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

OutputStream::~OutputStream() {
    Close();
}

bool OutputStream::Open(int descriptor, bool behind) {
    Close();
    if (descriptor < 0) return false;
    // As fdopen would: a descriptor that is not open for writing makes no stream.
    const int mode = ::fcntl(descriptor, F_GETFL);
    if (mode < 0 || (mode & O_ACCMODE) == O_RDONLY) {
        const int code = mode < 0 ? errno : EINVAL;
        if (mode >= 0) ::close(descriptor);
        errno = code;
        return false;
    }
    fd = descriptor;
    writeBehind = behind;
    // Where the encoder's bytes start, for the ranges handed to the disk.
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    written = start > 0 ? start : 0;
    // No read or seek: the encoders only append.
    const cookie_io_functions_t functions{nullptr, &OutputStream::Write, nullptr, &OutputStream::CloseDescriptor};
    file = ::fopencookie(this, "w", functions);
    if (!file) {
        const int code = errno;
        ::close(fd);
        fd = -1;
        errno = code;
        return false;
    }
    if (!buffer) buffer = std::make_unique<char[]>(kBufferSize);
    // Before any output, as setvbuf wants; a refusal only leaves stdio's own small buffer.
    std::setvbuf(file, buffer.get(), _IOFBF, kBufferSize);
    return true;
}

int OutputStream::Close() {
    if (!file) return EOF;
    // fclose writes what is buffered through Write, then calls CloseDescriptor.
    const int result = std::fclose(file);
    file = nullptr;
    return result;
}

ssize_t OutputStream::Write(void* cookie, const char* data, size_t size) {
    auto* self = static_cast<OutputStream*>(cookie);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(self->fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    const int code = errno;
    if (self->writeBehind && done > 0) {
        // Starts the disk writes of this block without waiting for them; best effort (a pipe or a
        // file system without it just says no).
        ::sync_file_range(self->fd, self->written, static_cast<off_t>(done), SYNC_FILE_RANGE_WRITE);
    }
    self->written += static_cast<off_t>(done);
    errno = code;
    // Fewer bytes than asked tells stdio that the write failed (errno says why); never negative.
    return static_cast<ssize_t>(done);
}

int OutputStream::CloseDescriptor(void* cookie) {
    auto* self = static_cast<OutputStream*>(cookie);
    const int result = ::close(self->fd);
    self->fd = -1;
    return result == 0 ? 0 : EOF;
}
