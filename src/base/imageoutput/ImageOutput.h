#pragma once
// Abstract writer of one rendered picture (8-bit RGB or RGBA pixels) into an image file.
// Writers report failure by a false result and a warning; they never throw.

#include <cstdint>
#include <string>

class ImageOutput {
public:
    virtual ~ImageOutput() = default;
    // Creates or truncates the file at the UTF-8 path for binary writing.
    virtual bool open(const std::string& path) = 0;
    // Creates a new file at the path; never opens, truncates or follows anything already there.
    // `taken` (when given) tells whether the failure was a name already in use.
    virtual bool openNew(const std::string& path, bool* taken = nullptr) = 0;
    // Writes into an open descriptor (an export's temporary file), which the writer owns from now
    // on and closes with close(); false (and the descriptor closed) when no stream can be made.
    // Such a file is flushed to the disk once complete, so its blocks are queued for the disk as
    // they are written (OutputStream's write-behind).
    virtual bool openDescriptor(int fd) = 0;
    // Converts the pixels to the file's layout if needed and encodes the whole picture. Rows are
    // packed (channels x width bytes), top row first; hasAlpha selects RGBA over RGB.
    virtual bool cvColorCon(const uint8_t* pixels, const int& width, const int& height,
                            const bool& hasAlpha) = 0;
    // Closes the file; false when none was open or closing failed.
    virtual bool close() = 0;
};
