#pragma once

#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/ValueKey.h"

// A rectangle on the canvas, normalised to it: position, anchor, rotation in degrees and size.
struct NormalRect {
    PairF position;
    PairF anchor;
    ValueKey rotation;
    PairF size;

    // The position; only rectangles anchored at (0, 0) are supported, any other anchor is a fatal
    // error ("CHECK_FATAL").
    PairF GetRect() const;
};
