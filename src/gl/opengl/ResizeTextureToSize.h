#pragma once
// Resizes a texture to a size in whole pixels as RGBA, with that many samples (0: none); nothing
// without a texture. The effects' one way to size a pooled texture to a frame.

#include "src/foundation/utils/PairF.h"

class Texture2D;

void ResizeTextureToSize(Texture2D* texture, const PairF& size, int samples);
