#pragma once
// The geometry of a rotatable rectangle in canvas fractions: an anchor, the offset of the rectangle's
// middle from it (turned by `angle` degrees about the anchor), the rectangle's own rotation in degrees
// about its middle, and its size (a negative side is mirrored).

#include "src/foundation/utils/ValueKey.h"

struct Rect2DInfo {
    ValueKey centreX;
    ValueKey centreY;
    ValueKey angle;
    ValueKey offsetX;
    ValueKey offsetY;
    ValueKey rotation;
    ValueKey sizeW;
    ValueKey sizeH;
};
