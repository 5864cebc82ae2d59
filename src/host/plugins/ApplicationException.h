#pragma once
// The error of application start-up (settings store, plug-in manager, built-in plug-ins).

#include "src/foundation/utils/BvException.h"

class ApplicationException : public BvException {
public:
    using BvException::BvException;
    ~ApplicationException() override;
};
