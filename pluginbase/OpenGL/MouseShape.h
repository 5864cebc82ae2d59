#pragma once

#include "utils/ValueKey.h"

// The cursor an input handler asks for: a shape code (1 the plain arrow) and the picture's size factor.
struct MouseShape {
    int shape = 1;
    ValueKey scale = ValueKey(1.0);
};
