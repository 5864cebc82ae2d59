#pragma once
// The bytes of a still-image file as the decoders read them: the file mapped read-only, so nothing
// is copied or cleared before the decoder sees it (pictures run to hundreds of megabytes). A file
// that cannot be mapped (a pipe, a special file) is read into memory instead.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class StillImageFile {
public:
    // Opens and maps the file. A file that cannot be opened or read throws FileException (a folder
    // too); an empty file gives no bytes.
    explicit StillImageFile(const std::string& path);
    ~StillImageFile();
    StillImageFile(const StillImageFile&) = delete;
    StillImageFile& operator=(const StillImageFile&) = delete;

    std::span<const uint8_t> Bytes() const { return {data, size}; }

private:
    const uint8_t* data = nullptr;
    size_t size = 0;
    void* mapping = nullptr;
    std::unique_ptr<uint8_t[]> copy;
};
