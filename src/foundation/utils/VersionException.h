#pragma once
// Thrown when a version text could not be read.

#include "src/foundation/utils/BvException.h"

class VersionException : public BvException {
public:
    using BvException::BvException;
    ~VersionException() override;
};
