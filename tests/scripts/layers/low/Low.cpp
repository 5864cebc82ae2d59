/*
 * Adds a detail value of 1 to a state value of 0, giving 1.
 */
#include "low/Low.h"

#include "low/LowDetail.h"
#include "low/private/LowState.h"

int LowValue() { return LowDetailValue() + LowStateValue(); }
