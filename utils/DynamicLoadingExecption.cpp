/*
 * Defines the exception's destructor out of line, in one place.
 */
#include "utils/DynamicLoadingExecption.h"

DynamicLoadingExecption::~DynamicLoadingExecption() = default;
