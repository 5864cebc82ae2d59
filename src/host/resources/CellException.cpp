/*
 * Defines the out-of-line virtual destructor of the cell errors.
 */
#include "src/host/resources/CellException.h"

CellException::~CellException() = default;
