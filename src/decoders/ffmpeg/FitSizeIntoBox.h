#pragma once
// The size rule by which pictures are fitted into a box (the output limits of the decoding
// pipeline, the preview box): shrink keeping the aspect ratio, truncating, then round odd sides up
// to even. A non-positive limit means no limit on that side. True when the size changed.

#include <cstdint>

bool FitSizeIntoBox(int32_t maxWidth, int32_t maxHeight, int32_t& width, int32_t& height);
