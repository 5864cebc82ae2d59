#pragma once
// The bytes of a still-image file as the decoders read them: read once into memory of our own that is
// never cleared first (pictures run to hundreds of megabytes), from a regular file or a stream. Not a
// mapping of the file: a file cut short by another program while a decoder read a mapping of it
// would end the process with SIGBUS; a read sees the short file and the decoder refuses it as damaged.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class StillImageFile {
public:
    // Opens and reads the file. A file that cannot be opened or read throws FileException (a folder
    // too); an empty file gives no bytes.
    explicit StillImageFile(const std::string& path);
    ~StillImageFile();
    StillImageFile(const StillImageFile&) = delete;
    StillImageFile& operator=(const StillImageFile&) = delete;

    std::span<const uint8_t> Bytes() const { return {data, size}; }

private:
    // Anonymous pages; large buffers ask for huge pages, so filling them costs few page faults.
    void Reserve(size_t bytes);

    uint8_t* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
};
