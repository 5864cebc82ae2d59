#include "plugins/ApplicationException.h"

ApplicationException::~ApplicationException() = default;
