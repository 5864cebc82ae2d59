/*
 * Adds two numeric codes to the message that what() returns.
 */
#include "common/ImageDecoder/HEICDecoder/HEICException.h"

HEICException::HEICException(int code, int subcode, const std::string& message)
    : std::runtime_error(message), code(code), subcode(subcode) {}

HEICException::~HEICException() = default;
