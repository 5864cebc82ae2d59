#pragma once
// The canvas on which rectangles, handles and quads are placed: its pixel size, the number of canvas
// pixels one handle pixel stands for, and an optional aspect ratio replacing width / height.

#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/ValueKey.h"

struct CanvasInfo {
    CanvasInfo() = default;
    CanvasInfo(int width, int height, const ValueKey& scale, const ValueKey& aspectRatio = ValueKey(-1.0))
        : width(width), height(height), scale(scale.value), aspectRatio(aspectRatio.value) {}
    CanvasInfo(const PairF& size, const ValueKey& scale)
        : width(size.x.ToInt()), height(size.y.ToInt()), scale(scale.value), aspectRatio(-1.0) {}

    // aspectRatio when positive, else width / height.
    ValueKey AspectRatio() const;
    // A length in handle pixels as a fraction of the canvas height.
    ValueKey ScaleByHeight(const ValueKey& length) const;
    // Width and height at least 1 and a positive scale.
    bool IsUsable() const;

    int width = 0;
    int height = 0;
    ValueKey scale = 1.0;
    ValueKey aspectRatio = -1.0;
};
