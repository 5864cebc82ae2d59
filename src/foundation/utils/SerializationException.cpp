/*
 * Defines the defaulted destructor out of line, in this one translation unit.
 */
#include "src/foundation/utils/SerializationException.h"

SerializationException::~SerializationException() = default;
