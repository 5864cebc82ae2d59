/*
 * Picks a filter index by testing ratio thresholds upward; an inexact 1.0 gives 3.
 */
#include "pluginbase/OpenGL/ScaleFilterChoice.h"

int ChooseScaleFilter(float ratio, bool exact) {
    if (exact && ratio == 1.0f) return 0;
    if (ratio <= 1.0f / 3.0f) return 2;
    if (ratio <= 0.5f) return 4;
    if (ratio < 2.0f) return 3;
    return 6;
}
