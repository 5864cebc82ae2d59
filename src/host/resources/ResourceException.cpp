/*
 * Defines the destructor out of line; construction is inherited from BvException.
 */
#include "src/host/resources/ResourceException.h"

ResourceException::~ResourceException() = default;
