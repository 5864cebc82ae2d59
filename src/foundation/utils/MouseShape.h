#pragma once
// The cursor a canvas control asks the GL device to show, and its size factor (drawn 50 * scale
// pixels square). Shapes: 1 arrow, 3 vertical resize, 4 horizontal resize, 5 and 6 the diagonal
// resizes, 11 open hand, 12 closed hand, 13 rotate about the anchor, 14 rotate about the middle, 15 move.

#include "src/foundation/utils/ValueKey.h"

struct MouseShape {
    int shape = 1;
    ValueKey scale = 1.0;
};
