#pragma once
// Thrown when a shared library or one of its functions cannot be loaded.

#include "utils/LastErrorException.h"

class DynamicLoadingExecption : public LastErrorException {
public:
    using LastErrorException::LastErrorException;
    ~DynamicLoadingExecption() override;
};
