/*
 * Builds file errors that carry a path, with the message taken either from an error number or from
 * the thrower's text.
 */
#include "src/foundation/utils/FileException.h"

namespace FileOperations {

FileException::FileException(std::string path, int errorNumber, std::string function, std::string file,
                             int line)
    : ErrnoException(errorNumber, std::move(function), std::move(file), line), path(std::move(path)) {}

FileException::FileException(std::string path, const std::string& text, std::string function,
                             std::string file, int line)
    : ErrnoException(0, std::move(function), std::move(file), line), path(std::move(path)) {
    // Error number 0 left the message empty, so the text is set once the base is built.
    SetMessage(text);
}

// A null text becomes an empty message, because a std::string must not be built from a null
// pointer.
FileException::FileException(std::string path, const char* text, std::string function, std::string file,
                             int line)
    : FileException(std::move(path), std::string(text ? text : ""), std::move(function), std::move(file),
                    line) {}

FileException::~FileException() = default;

}  // namespace FileOperations
