#pragma once
// The GL part of the transformer's filter: sizes the target to the render size, clears it and draws
// the source centred at a canvas point with a size in canvas units, turned by degrees, the scale
// program chosen by the scaler's rule. Kept apart from the transformer because the device's headers
// and the rectangle geometry both name a MouseShape.

#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/ValueKey.h"

class GLDevice;
class Texture2D;

// False when the frame buffer is incomplete (the target is sized then) or nothing could be drawn.
bool DrawPlacedFrame(GLDevice* device, Texture2D* source, Texture2D* target, int width, int height,
                     const PairF& centre, const PairF& size, const ValueKey& degrees, const ValueKey& ratio);
