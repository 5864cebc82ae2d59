#pragma once
// A picture's source file held open while an export reads its metadata (EXIF block, density,
// stored channels): every reader gets the one file that was there when the write began, through a
// path to the open descriptor, even if the file is deleted or replaced meanwhile. A source that is
// already gone gives no pin, so its picture is skipped and named rather than written without its
// metadata.

#include <string>

class PinnedSource {
public:
    explicit PinnedSource(const std::string& path);
    ~PinnedSource();
    PinnedSource(const PinnedSource&) = delete;
    PinnedSource& operator=(const PinnedSource&) = delete;

    bool IsOpen() const { return descriptor >= 0; }
    // "/proc/self/fd/N" for the held file; the source's own path where /proc is not mounted.
    const std::string& Path() const { return path; }

private:
    int descriptor = -1;
    std::string path;
};
