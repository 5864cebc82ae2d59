#pragma once
// One reference line of the preview: a colour, an orientation (0 a horizontal line at y = position,
// 1 a vertical line at x = position) and a position in canvas fractions (-1 for a new line). The
// reference-line controller keeps them; the transformer's drags snap to them and keep the ones hit.

#include "src/foundation/utils/ValueKey.h"

struct RefLine {
    int red = 0;
    int green = 0;
    int blue = 0;
    int kind = 0;
    ValueKey position{-1.0};

    static constexpr int kHorizontal = 0;
    static constexpr int kVertical = 1;
};
