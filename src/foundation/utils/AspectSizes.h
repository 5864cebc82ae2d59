#pragma once
// Integer frame sizes that keep an exact aspect ratio (frame interpolation picks among them).

#include <vector>

#include "src/foundation/utils/PairF.h"

// Every integer size with exactly the aspect ratio of `size`, ascending, from the smallest to `size`
// itself (1920 x 1080 gives 16 x 9, 32 x 18, ... 1920 x 1080). A size with a zero side gives an empty list.
std::vector<PairF> ExactAspectSizes(const PairF& size);
