/*
 * Returns the stored position as it is, which is valid only while the anchor is (0, 0), as checked
 * first.
 */
#include "src/effects/controls/NormalRect.h"

#include <cmath>

#include "src/foundation/utils/Logging.h"

PairF NormalRect::GetRect() const {
    const bool whole =
        anchor.x == ValueKey(std::round(anchor.x.value)) && anchor.y == ValueKey(std::round(anchor.y.value));
    CHECK_FATAL(whole && anchor.x == ValueKey(0.0) && anchor.y == ValueKey(0.0),
                "Error fuction for rect with anchor.");
    return position;
}
