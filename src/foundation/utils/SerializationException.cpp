#include "utils/SerializationException.h"

SerializationException::~SerializationException() = default;
