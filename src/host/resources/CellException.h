#pragma once
// Errors of the resource tree's cells: the message, the operation ("Cell::Append"), the source
// "Cell" and the line.

#include "src/foundation/utils/BvException.h"

class CellException : public BvException {
public:
    using BvException::BvException;
    CellException(const CellException&) = default;
    ~CellException() override;
};
