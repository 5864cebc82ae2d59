#pragma once
// Thrown when a shared library or one of its functions cannot be loaded.

#include "src/foundation/utils/LastErrorException.h"

class DynamicLoadingExecption : public LastErrorException {
public:
    using LastErrorException::LastErrorException;
    // The loader's own text in place of the system's text for the code.
    DynamicLoadingExecption(uint32_t errorCode, const std::string& loaderText, std::string function,
                            std::string file, int line);
    ~DynamicLoadingExecption() override;
};
