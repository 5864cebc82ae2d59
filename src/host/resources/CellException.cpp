#include "resources/CellException.h"

CellException::~CellException() = default;
