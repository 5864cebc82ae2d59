/*
 * Opens the target file by path or by descriptor, and passes finished bytes to it through one
 * shared stream. Both path openers meet in openWith and differ only in the flag they add. Each
 * opener first closes what was open, so an object holds one file at a time. WriteBytes needs a
 * successful open before it.
 */
#include "src/base/imageoutput/StreamOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "src/foundation/utils/Logging.h"

StreamOutput::~StreamOutput() {
    close();
}

bool StreamOutput::open(const std::string& path) {
    return openWith(path, O_TRUNC, nullptr);
}

bool StreamOutput::openNew(const std::string& path, bool* taken) {
    // O_EXCL, so an export never replaces a file that appeared after its name was chosen.
    return openWith(path, O_EXCL, taken);
}

bool StreamOutput::openDescriptor(int fd) {
    close();
    if (fd < 0) return false;
    // An export's temporary file, flushed to the disk once complete.
    if (!mStream.Open(fd, true)) {
        LOG_WARN("%s can't open descriptor %d: %s", mName, fd, std::strerror(errno));
        return false;
    }
    return true;
}

bool StreamOutput::openWith(const std::string& path, int flags, bool* taken) {
    close();
    if (taken) *taken = false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
    if (fd < 0 || !mStream.Open(fd, false)) {
        // EEXIST can come only from the O_EXCL open, so a caller can tell a name already in use
        // from other failures.
        if (taken) *taken = errno == EEXIST;
        LOG_WARN("%s can't open %s: %s", mName, path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool StreamOutput::close() {
    if (!mStream.IsOpen()) return false;
    if (mStream.Close() != 0) {
        LOG_WARN("%s: closing the file failed: %s", mName, std::strerror(errno));
        return false;
    }
    return true;
}

bool StreamOutput::WriteBytes(const uint8_t* data, size_t size) {
    if (!mStream.IsOpen()) {
        LOG_WARN("%s: no file is open", mName);
        return false;
    }
    // Zero bytes count as success without touching data. Because stdio buffers, a full disk may
    // show only when close flushes.
    if (size > 0 && std::fwrite(data, 1, size, mStream.File()) != size) {
        LOG_WARN("%s: writing %zu bytes failed: %s", mName, size, std::strerror(errno));
        return false;
    }
    return true;
}
