/*
 * Defines the settings interface's virtual destructor out of line, in one place.
 */
#include "utils/Configurations.h"

CConfigurations::~CConfigurations() = default;
