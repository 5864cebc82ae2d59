#pragma once

#include "src/effects/controls/GLCreateInfo.h"

// A request to create a reference line of a colour and kind, or with `pair` a horizontal and a
// vertical line dragged together as a cross.
struct GLCreateRefLine : GLCreateInfo {
    int red = 0;
    int green = 0;
    int blue = 0;
    int kind = 0;
    bool pair = false;
};
