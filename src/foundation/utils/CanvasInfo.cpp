/*
 * Both ratios divide by the height, so their results mean something only for a canvas that passes
 * IsUsable.
 */
#include "src/foundation/utils/CanvasInfo.h"

ValueKey CanvasInfo::AspectRatio() const {
    if (aspectRatio > ValueKey(0.0)) return ValueKey(aspectRatio.value);
    return ValueKey(static_cast<double>(width) / height);
}

ValueKey CanvasInfo::ScaleByHeight(const ValueKey& length) const {
    return ValueKey(length.value / height * scale.value);
}

bool CanvasInfo::IsUsable() const {
    return width >= 1 && height >= 1 && scale > ValueKey(0.0);
}
