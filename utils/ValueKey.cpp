/*
 * Turns a double into a whole number with a tolerance of at least 1e-9: by default 2.9999999999
 * gives 3.
 */
#include "utils/ValueKey.h"

#include <algorithm>
#include <cmath>

int64_t ValueKey::ToInt64() const {
    const double tol = std::max(tolerance, kDefaultTolerance);
    const auto t = static_cast<int64_t>(std::trunc(value));
    const int64_t step = (value > 0 || std::fabs(value) < tol) ? 1 : -1;
    if (std::fabs(value - static_cast<double>(t + step)) < tol) return t + step;
    return t;
}
