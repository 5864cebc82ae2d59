#pragma once
// The exception of every package and xz failure. The status form names the liblzma status code
// after a caller's prefix, so a log line says both what failed and why.

#include <string>

#include "src/foundation/utils/BvException.h"

// The text of a liblzma status code (lzma_ret); empty for a code liblzma does not define.
std::string LzmaStatusText(int status);

class LzmaException : public BvException {
public:
    explicit LzmaException(const BvException& other);
    LzmaException(std::string message, std::string function, std::string file, int line);
    // Message "<prefix> <status text>".
    LzmaException(const std::string& prefix, int status, std::string function, std::string file, int line);
    ~LzmaException() override;
};
