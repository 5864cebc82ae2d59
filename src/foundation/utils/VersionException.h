#pragma once
// Thrown when a version text could not be read.

#include "utils/BvException.h"

class VersionException : public BvException {
public:
    using BvException::BvException;
    ~VersionException() override;
};
