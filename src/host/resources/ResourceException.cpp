#include "resources/ResourceException.h"

ResourceException::~ResourceException() = default;
