/*
 * Exits with 0 when the layers add up, (1 + 0) + 1 = 2, and otherwise with 1.
 */
#include "high/High.h"

int main() { return HighValue() == 2 ? 0 : 1; }
