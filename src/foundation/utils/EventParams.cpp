#include "utils/EventParams.h"

EventParams::~EventParams() = default;
