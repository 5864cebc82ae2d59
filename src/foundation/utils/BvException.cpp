/*
 * Stores the message and its origin, and wraps standard exceptions into the same form.
 */
#include "src/foundation/utils/BvException.h"

#include "src/foundation/utils/StringHelper.h"

BvException::BvException(std::string message, std::string function, std::string file, int line)
    : message(std::move(message)), function(std::move(function)), file(std::move(file)), line(line) {}

BvException::~BvException() = default;

BvException BvException::FromStdException(const std::exception& other, std::string function,
                                          std::string file, int line) {
    return BvException(AnsiToUtf8(other.what()), std::move(function), std::move(file), line);
}

// Replaces the text but leaves the origin as it was.
void BvException::SetMessage(std::string text) {
    message = std::move(text);
}

// The pointer belongs to this object and ends with it or with the next SetMessage.
const char* BvException::what() const noexcept {
    return message.c_str();
}
