// The scale filter rule on its own: the GL painter calls it, and linking it must not pull in the
// effect (and with it the effect model) that the painter's library does not otherwise need.
#include "pluginbase/effects/Scaler/Scaler.h"
#include "utils/ValueKey.h"

int Scaler::ChooseFilter(float ratio, bool exactAllowed) {
    const ValueKey r(static_cast<double>(ratio), 1e-9);
    if (exactAllowed && r.IsInteger() && r.ToInt() == 1) return kNearest;
    const double value = static_cast<double>(ratio);
    if (value <= 0.3333333333333333) return kLinearEx;
    if (value <= 0.5) return kBiCubicTriangular;
    if (value < 2.0) return kBiLinear;
    return kBiCubicBSpline;
}
