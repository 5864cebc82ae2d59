/*
 * Reduces a fraction, or the exact value overriding it, to one number.
 */
#include "src/foundation/utils/Rational.h"

ValueKey RationalToValueKey(const Rational& rational) {
    if (rational.value > ValueKey(0.0)) return rational.value;
    if (rational.num == 0 || rational.den == 0) return ValueKey(0.0);
    // The cast prevents integer division: 30000 / 1001 gives about 29.97, not 29.
    return ValueKey(static_cast<double>(rational.num) / rational.den);
}
