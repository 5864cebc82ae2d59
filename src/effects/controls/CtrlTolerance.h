#pragma once

#include "src/foundation/utils/ValueKey.h"

// The two pixel distances every control measures with, at a display scale: the snapping distance of
// handles and guides (10 x scale) and the pick distance (5 x scale).
struct CtrlTolerance {
    static ValueKey HandleSize(double scale);
    static ValueKey HitTolerance(double scale);
};

inline ValueKey HandleSize(double scale) {
    return CtrlTolerance::HandleSize(scale);
}
inline ValueKey HitTolerance(double scale) {
    return CtrlTolerance::HitTolerance(scale);
}
