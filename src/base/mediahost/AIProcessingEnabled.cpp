/*
 * Holds the single process-wide definition of the flag, initially true.
 */
#include "src/base/mediahost/AIProcessingEnabled.h"

std::atomic<bool> AIProcessingEnabled{true};
