#include "src/foundation/utils/ErrnoException.h"

#include <cstring>

ErrnoException::ErrnoException(int errorNumber, std::string function, std::string file, int line)
    : BvException({}, std::move(function), std::move(file), line), errorNumber(errorNumber) {
    message = Describe(errorNumber);
}

ErrnoException::~ErrnoException() = default;

std::string ErrnoException::Describe(int number) {
    if (number == 0) return {};
    char buffer[1024] = {};
    // GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = strerror_r(number, buffer, sizeof buffer);
    return text ? std::string(text) : std::string(buffer);
}
