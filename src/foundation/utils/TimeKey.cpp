#include "src/foundation/utils/TimeKey.h"

int64_t TimeKey::ToMicroseconds() const {
    // A division by 0.001, not a multiplication by 1000: the two round differently (1.0 / 0.001 is
    // 999.9999999999999), and stored keys depend on this exact form.
    return RoundToKey(value / 0.001, tolerance);
}

int64_t TimeKey::ToWholeMilliseconds() const {
    return ToMicroseconds() / 1000;
}
