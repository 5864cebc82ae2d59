/*
 * Picks a filter index by testing the ratio against rising limits, so the order of the tests
 * matters.
 */
#include "src/gl/opengl/ScaleFilterRule.h"

#include "src/gl/opengl/GLPainter.h"
#include "src/foundation/utils/ValueKey.h"

int ChooseScaleFilter(float ratio, bool exactAllowed) {
    const ValueKey r(static_cast<double>(ratio), 1e-9);
    if (exactAllowed && r.IsInteger() && r.ToInt() == 1) return GLPainter::kFilterNearest;
    const double value = static_cast<double>(ratio);
    // A ratio of 0.4 fails here and takes the next line.
    if (value <= 0.3333333333333333) return GLPainter::kFilterLinearEx;
    if (value <= 0.5) return GLPainter::kFilterTriangular;
    if (value < 2.0) return GLPainter::kFilterBiLinear;
    return GLPainter::kFilterBSpline;
}
