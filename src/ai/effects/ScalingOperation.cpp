/*
 * Reads a pass's factor from its scale text: "x4" gives 4, "x" gives 1.
 */
#include "src/ai/effects/ScalingOperation.h"

#include "src/inference/imageai/ModelText.h"

int ScalingOperation::GetScale() const {
    if (scale.size() < 2) return 1;
    const int value = StringToInt(scale.substr(1));
    return value < 2 ? 1 : value;
}
