/*
 * Defines the destructor out of line, giving it one home.
 */
#include "src/foundation/utils/VersionException.h"

VersionException::~VersionException() = default;
