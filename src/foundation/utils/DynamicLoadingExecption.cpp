#include "src/foundation/utils/DynamicLoadingExecption.h"

// The base keeps the error code and origin; the message is replaced afterwards by one composed
// from the code and the loader's text.
DynamicLoadingExecption::DynamicLoadingExecption(uint32_t errorCode, const std::string& loaderText,
                                                 std::string function, std::string file, int line)
    : LastErrorException(errorCode, std::move(function), std::move(file), line) {
    message = Compose(errorCode, loaderText);
}

DynamicLoadingExecption::~DynamicLoadingExecption() = default;
