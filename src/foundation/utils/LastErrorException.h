#pragma once
// An exception for an error code of the operating system, with the system's text for it in a
// fixed two-line form: "Error Code (%d) \nError Message : %s \n".

#include <cstdint>

#include "src/foundation/utils/BvException.h"

class LastErrorException : public BvException {
public:
    LastErrorException(uint32_t errorCode, std::string function, std::string file, int line);
    ~LastErrorException() override;

    uint32_t ErrorCode() const { return errorCode; }

    // The two-line message for `code` with `systemText` as the system's description.
    static std::string Compose(uint32_t code, const std::string& systemText);

protected:
    uint32_t errorCode = 0;
};
