#pragma once
// The projection, view and model matrices that draw a quad spanning -1..1 as a rectangle on a canvas.

#include "src/foundation/utils/CanvasInfo.h"
#include "src/foundation/utils/Mat4.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/ValueKey.h"

struct MvpMatrices {
    bool valid = true;
    Mat4 projection;
    Mat4 view;
    Mat4 model;

    // projection x view x model.
    Mat4 GetTransform() const;
};

// The matrices that draw the quad as the rectangle of centre `position` and `size` (canvas fractions)
// turned by `angle` radians; with `fill`, those that draw the whole canvas so that this rectangle fills
// the target. An unusable canvas or a zero size gives valid = false and three identities.
MvpMatrices ComputeMvp(const CanvasInfo& canvas, const PairF& position, const PairF& size,
                       const ValueKey& angle, bool fill);
