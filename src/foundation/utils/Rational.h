#pragma once
// A frame rate or time base of the media model: a fraction, optionally overridden by an exact value.

#include "src/foundation/utils/ValueKey.h"

struct Rational {
    int num = 0;
    int den = 0;
    ValueKey value;
};

// `value` when it is greater than zero (tolerantly); else num / den, or 0 when either is 0.
ValueKey RationalToValueKey(const Rational& rational);
