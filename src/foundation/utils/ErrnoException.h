#pragma once
// An exception whose message is the C runtime's description of an error number (empty for 0).

#include "src/foundation/utils/BvException.h"

class ErrnoException : public BvException {
public:
    ErrnoException(int errorNumber, std::string function, std::string file, int line);
    ~ErrnoException() override;

    int ErrorNumber() const { return errorNumber; }

    // The C runtime's description of `number`, at most 1023 bytes; empty for 0.
    static std::string Describe(int number);

protected:
    int errorNumber = 0;
};
