/*
 * Hands the place of the error to its base and takes the message from the code's category unless
 * the value is 0.
 */
#include "src/foundation/utils/StdErrorCodeException.h"

StdErrorCodeException::StdErrorCodeException(std::error_code errorCode, std::string function,
                                             std::string file, int line)
    : BvException({}, std::move(function), std::move(file), line), errorCode(errorCode) {
    if (errorCode.value() != 0) message = errorCode.message();
}

StdErrorCodeException::~StdErrorCodeException() = default;
