/*
 * Builds the exceptions of package jobs and turns liblzma status codes into text. The status
 * constructor formats its message first and then hands it to BvException like the plain one.
 */
#include "src/platform/lzma/LzmaException.h"

#include "src/foundation/utils/StringHelper.h"

std::string LzmaStatusText(int status) {
    // Indexed by lzma_ret, whose values are fixed by liblzma's stable API.
    static const char* const texts[] = {
        "Operation completed successfully",
        "End of stream was reached",
        "Input stream has no integrity check",
        "Cannot calculate the integrity check",
        "Integrity check type is now available",
        "Cannot allocate memory",
        "Memory usage limit was reached",
        "File format not recognized",
        "Invalid or unsupported options",
        "Data is corrupt",
        "No progress is possible",
        "Programming error",
        "Request to change the input file position",
    };
    // Status 13 is one past the table and gives an empty text, as a negative one does, instead of
    // reading outside the array.
    if (status < 0 || status >= static_cast<int>(std::size(texts))) return {};
    return texts[status];
}

LzmaException::LzmaException(const BvException& other) : BvException(other) {}

LzmaException::LzmaException(std::string message, std::string function, std::string file, int line)
    : BvException(std::move(message), std::move(function), std::move(file), line) {}

// The prefix "Failed to initialize the encoder:" with status 5 becomes "Failed to initialize the
// encoder: Cannot allocate memory".
LzmaException::LzmaException(const std::string& prefix, int status, std::string function, std::string file,
                             int line)
    : BvException(FormatString("%s %s", prefix.c_str(), LzmaStatusText(status).c_str()), std::move(function),
                  std::move(file), line) {}

LzmaException::~LzmaException() = default;
