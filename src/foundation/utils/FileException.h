#pragma once
// Thrown when a file stream operation failed: the C runtime's error number (or a text of the
// thrower's) plus the path of the file the operation was about.

#include "src/foundation/utils/ErrnoException.h"

namespace FileOperations {

class FileException : public ErrnoException {
public:
    // Message: the C runtime's description of `errorNumber` (empty for 0).
    FileException(std::string path, int errorNumber, std::string function, std::string file, int line);
    // Message: `text`; the error number is 0.
    FileException(std::string path, const std::string& text, std::string function, std::string file,
                  int line);
    // String literals would otherwise pick the error-number form through no conversion at all.
    FileException(std::string path, const char* text, std::string function, std::string file, int line);
    ~FileException() override;

    const std::string& Path() const { return path; }

protected:
    std::string path;
};

}  // namespace FileOperations
