/*
 * Multiplies two fixed base lengths by the scale: 2 gives 20 and 10.
 */
#include "src/effects/controls/CtrlTolerance.h"

ValueKey CtrlTolerance::HandleSize(double scale) {
    return ValueKey(10.0 * scale, 1e-9);
}

ValueKey CtrlTolerance::HitTolerance(double scale) {
    return ValueKey(5.0 * scale, 1e-9);
}
