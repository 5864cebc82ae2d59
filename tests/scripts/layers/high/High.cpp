/*
 * Adds one to LowValue(), so 1 becomes 2.
 */
#include "high/High.h"

#include "low/Low.h"

int HighValue() { return LowValue() + 1; }
