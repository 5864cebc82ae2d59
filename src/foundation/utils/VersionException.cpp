#include "utils/VersionException.h"

VersionException::~VersionException() = default;
