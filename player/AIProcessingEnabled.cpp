/*
 * Defines one process-wide atomic switch, which starts out on.
 */
#include "player/AIProcessingEnabled.h"

std::atomic<bool> AIProcessingEnabled{true};
