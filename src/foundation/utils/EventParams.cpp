/*
 * Anchors the virtual destructor through which derived event records are destroyed.
 */
#include "src/foundation/utils/EventParams.h"

EventParams::~EventParams() = default;
