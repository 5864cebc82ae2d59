/*
 * Opens the source once and swaps the path for one through the descriptor; a source that cannot be
 * opened or is no regular file leaves the descriptor at -1.
 */
#include "src/base/imageoutput/PinnedSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PinnedSource::PinnedSource(const std::string& source) : path(source) {
    if (source.empty() || source.find('\0') != std::string::npos) return;
    descriptor = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        descriptor = -1;
        return;
    }
    // This path names the held file only while the object lives.
    const std::string held = "/proc/self/fd/" + std::to_string(descriptor);
    if (::access(held.c_str(), R_OK) == 0) path = held;
}

PinnedSource::~PinnedSource() {
    if (descriptor >= 0) ::close(descriptor);
}
