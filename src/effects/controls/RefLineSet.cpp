/*
 * Compares direction before position, so a horizontal and a vertical line at the same position
 * remain two entries.
 */
#include "src/effects/controls/RefLineSet.h"

bool RefLineOrder::operator()(const RefLine& a, const RefLine& b) const {
    const bool aVertical = a.kind != RefLine::kHorizontal;
    const bool bVertical = b.kind != RefLine::kHorizontal;
    if (aVertical != bVertical) return !aVertical;
    return ValueKey(a.position.value, 1e-9) < ValueKey(b.position.value, 1e-9);
}
