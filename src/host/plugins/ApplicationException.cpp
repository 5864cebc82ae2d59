/*
 * Defines the exception's destructor out of line, with default behaviour.
 */
#include "src/host/plugins/ApplicationException.h"

ApplicationException::~ApplicationException() = default;
