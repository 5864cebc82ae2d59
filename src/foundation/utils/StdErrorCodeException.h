#pragma once
// An exception for a standard error code; its message is the category's text (empty for 0).

#include <system_error>

#include "src/foundation/utils/BvException.h"

class StdErrorCodeException : public BvException {
public:
    StdErrorCodeException(std::error_code errorCode, std::string function, std::string file, int line);
    ~StdErrorCodeException() override;

    const std::error_code& ErrorCode() const { return errorCode; }

protected:
    std::error_code errorCode;
};
