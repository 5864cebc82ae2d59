/*
 * Recomputes the sum from both inner headers and compares it with LowValue().
 */
#include "low/Low.h"
#include "low/LowDetail.h"
#include "low/private/LowState.h"

bool LowAddsItsParts() { return LowValue() == LowDetailValue() + LowStateValue(); }
