#include "src/foundation/utils/LastErrorException.h"

#include "src/foundation/utils/ErrnoException.h"
#include "src/foundation/utils/StringHelper.h"

LastErrorException::LastErrorException(uint32_t errorCode, std::string function, std::string file,
                                       int line)
    : BvException({}, std::move(function), std::move(file), line), errorCode(errorCode) {
    // The system's error codes here are errno values; a code without a text gets a fixed one.
    std::string text = ErrnoException::Describe(static_cast<int>(errorCode));
    if (text.empty()) text = "Unknown error";
    message = Compose(errorCode, text);
}

LastErrorException::~LastErrorException() = default;

std::string LastErrorException::Compose(uint32_t code, const std::string& systemText) {
    return FormatString("Error Code (%d) \nError Message : %s \n", static_cast<int32_t>(code),
                        systemText.c_str());
}
