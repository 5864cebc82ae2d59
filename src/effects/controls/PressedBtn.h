#pragma once

#include "src/foundation/utils/PairF.h"

// The press that started a viewport gesture: where (normalised canvas), which button, which modifiers.
struct PressedBtn {
    PairF point;
    int buttons = 0;
    int modifiers = 0;
};
