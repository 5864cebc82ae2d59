/*
 * Compares and computes with doubles that carry a tolerance. Two keys are compared under the wider
 * of their tolerances, and the ordering operators build on that equality, so near values are equal
 * and neither is less. Operators with a plain double on the left use the default tolerance
 * instead. RoundToKey supplies the integers for ToInt64, ToInt and TimeKey's microseconds.
 */
#include "src/foundation/utils/ValueKey.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kLargest = 1.7976931348623157e308;

double MaxTolerance(const ValueKey& a, const ValueKey& b) {
    return std::max(a.tolerance, b.tolerance);
}

bool Near(double a, double b, double tolerance) {
    // Strict, so a tolerance of 0 makes nothing equal. Nearness does not chain: with 0.001, 0 is
    // near 0.0008 and that is near 0.0016, but 0 is not near 0.0016.
    return std::fabs(a - b) < tolerance;
}

}  // namespace

bool ValueKey::operator==(const ValueKey& other) const {
    return Near(value, other.value, MaxTolerance(*this, other));
}

bool ValueKey::operator<(const ValueKey& other) const {
    // With tolerance 0.001, 1.0 is not less than 1.0005 but is less than 1.002.
    return value < other.value && !(*this == other);
}

bool ValueKey::operator<=(const ValueKey& other) const {
    return value < other.value || *this == other;
}

bool ValueKey::operator>(const ValueKey& other) const {
    return value > other.value && !(*this == other);
}

bool ValueKey::operator>=(const ValueKey& other) const {
    return value > other.value || *this == other;
}

ValueKey& ValueKey::operator+=(const ValueKey& other) {
    // Only the value changes; the left key keeps its own tolerance, while the binary operators
    // take the wider one.
    value += other.value;
    return *this;
}

ValueKey& ValueKey::operator-=(const ValueKey& other) {
    value -= other.value;
    return *this;
}

ValueKey& ValueKey::operator*=(const ValueKey& other) {
    value *= other.value;
    return *this;
}

ValueKey& ValueKey::operator/=(const ValueKey& other) {
    value /= other.value;
    return *this;
}

ValueKey ValueKey::Abs() const {
    return ValueKey(std::fabs(value));
}

ValueKey ValueKey::Max() {
    return ValueKey(kLargest);
}

ValueKey ValueKey::Lowest() {
    return ValueKey(-kLargest);
}

bool ValueKey::IsInteger() const {
    double whole = 0.0;
    return std::fabs(std::modf(value, &whole)) < std::numeric_limits<double>::epsilon();
}

bool ValueKey::IsFinite() const {
    // False for NaN too, as every comparison with it fails.
    return -kLargest <= value && value <= kLargest;
}

int ValueKey::Sign() const {
    // Zero and tiny negatives such as -1e-10 count as positive, so the result is never 0.
    if (value > 0 || std::fabs(value) < std::max(tolerance, kDefaultTolerance)) return 1;
    return -1;
}

int64_t ValueKey::RoundToKey(double number, double tolerance) {
    if (std::isnan(number)) return 0;
    // A NaN tolerance must not disable the floor of 1e-9.
    const double tol = tolerance > kDefaultTolerance ? tolerance : kDefaultTolerance;
    // 2^63: the first double outside the int64 range; -2^63 itself is representable.
    constexpr double kLimit = 9223372036854775808.0;
    const double whole = std::trunc(number);
    const double step = (number > 0 || std::fabs(number) < tol) ? 1.0 : -1.0;
    // Truncation alone would lose a number just short of the next whole one. With tolerance 0.001,
    // 2.9995 truncates to 2, lies 0.0005 from 3 and becomes 3; 2.5 stays 2, and -2.9995 becomes
    // -3.
    const double snapped = std::fabs(number - (whole + step)) < tol ? whole + step : whole;
    // Both bounds are tested before the cast, which is undefined for a double outside the int64
    // range.
    if (snapped >= kLimit) return std::numeric_limits<int64_t>::max();
    if (snapped < -kLimit) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(snapped);
}

int64_t ValueKey::ToInt64() const {
    return RoundToKey(value, tolerance);
}

int ValueKey::ToInt() const {
    const int64_t wide = ToInt64();
    // Clamping keeps the narrowing from wrapping: 3000000000 gives 2147483647.
    return static_cast<int>(
        std::clamp<int64_t>(wide, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

ValueKey operator+(const ValueKey& a, const ValueKey& b) {
    return ValueKey(a.value + b.value, MaxTolerance(a, b));
}
ValueKey operator-(const ValueKey& a, const ValueKey& b) {
    return ValueKey(a.value - b.value, MaxTolerance(a, b));
}
ValueKey operator*(const ValueKey& a, const ValueKey& b) {
    return ValueKey(a.value * b.value, MaxTolerance(a, b));
}
ValueKey operator/(const ValueKey& a, const ValueKey& b) {
    return ValueKey(a.value / b.value, MaxTolerance(a, b));
}

ValueKey operator+(double x, const ValueKey& a) {
    // Built from the value alone, so the tolerance of `a` is not carried over.
    return ValueKey(x + a.value);
}
ValueKey operator-(double x, const ValueKey& a) {
    return ValueKey(x - a.value);
}
ValueKey operator*(double x, const ValueKey& a) {
    return ValueKey(x * a.value);
}
ValueKey operator/(double x, const ValueKey& a) {
    return ValueKey(x / a.value);
}

bool operator==(double x, const ValueKey& a) {
    return Near(x, a.value, ValueKey::kDefaultTolerance);
}
bool operator<(double x, const ValueKey& a) {
    return x < a.value && !(x == a);
}
bool operator>(double x, const ValueKey& a) {
    return x > a.value && !(x == a);
}
bool operator<=(double x, const ValueKey& a) {
    return x < a.value || x == a;
}
bool operator>=(double x, const ValueKey& a) {
    return x > a.value || x == a;
}
