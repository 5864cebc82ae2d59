#pragma once
// Thrown when reading or writing a persistent object's JSON form failed.

#include "src/foundation/utils/BvException.h"

class SerializationException : public BvException {
public:
    using BvException::BvException;
    ~SerializationException() override;
};
