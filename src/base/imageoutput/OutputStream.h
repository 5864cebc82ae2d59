#pragma once
// The stdio stream an image writer encodes into: a descriptor behind a 256 KB buffer, so the
// encoders' small writes (libpng's 8 KB blocks, libjpeg's 4 KB ones) reach the kernel in a few
// large calls. With write-behind, each block handed to the kernel is also queued for the disk at
// once (sync_file_range), so a flush to the disk once the file is complete (an export file's
// fsync) waits for the last block only, not for the whole file.

#include <sys/types.h>

#include <cstdio>
#include <memory>

class OutputStream {
public:
    OutputStream() = default;
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Takes the descriptor, open for writing (closed here when no stream can be made); a stream
    // still open is closed first. False when the stream cannot be made.
    bool Open(int fd, bool writeBehind);
    bool IsOpen() const { return file != nullptr; }
    // The stream for libpng's and libjpeg's stdio destinations; null while closed.
    FILE* File() const { return file; }
    // Writes what the buffer holds and closes the descriptor: 0, or EOF when a write or the close
    // failed (errno tells why). EOF as well when nothing was open.
    int Close();

    // The size of the buffer in front of the descriptor.
    static constexpr size_t kBufferSize = size_t(256) << 10;

private:
    static ssize_t Write(void* cookie, const char* data, size_t size);
    static int CloseDescriptor(void* cookie);

    FILE* file = nullptr;
    int fd = -1;
    bool writeBehind = false;
    off_t written = 0;  // bytes handed to the kernel so far
    std::unique_ptr<char[]> buffer;
};
