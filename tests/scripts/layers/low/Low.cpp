#include "low/Low.h"

int LowValue() { return 1; }
