#include "player/host/AIProcessingEnabled.h"

std::atomic<bool> AIProcessingEnabled{true};
