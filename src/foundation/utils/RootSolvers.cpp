/*
 * Finds real roots in closed form. Each solver hands over to the next lower degree when its
 * leading coefficient is near zero, so callers may get fewer roots than the degree, or none.
 */
#include "src/foundation/utils/RootSolvers.h"

#include <cmath>

namespace {

constexpr double kZero = 1e-6;

}  // namespace

std::vector<double> SolveLinear(double a, double b) {
    // A zero slope gives no root, even when b is zero too and every x would fit.
    if (std::fabs(a) > kZero) return {-b / a};
    return {};
}

std::vector<double> SolveQuadratic(double a, double b, double c) {
    if (std::fabs(a) < kZero) return SolveLinear(b, c);
    const double d = b * b - 4.0 * a * c;
    // The order follows the sign of a: x^2 - 3x + 2 gives 2, then 1.
    if (d > 0) return {(std::sqrt(d) - b) / (2.0 * a), (-b - std::sqrt(d)) / (2.0 * a)};
    if (std::fabs(d) < kZero) return {-b / (2.0 * a)};
    return {};
}

double SignedCbrt(double x) {
    constexpr double kThird = 0.3333333333333333;
    // std::pow gives NaN for a negative base with a fractional exponent, hence the split by sign.
    return x > 0 ? std::pow(x, kThird) : -std::pow(-x, kThird);
}

std::vector<double> SolveCubic(double a, double b, double c, double d) {
    if (std::fabs(a) < kZero) return SolveQuadratic(b, c, d);
    // Cardano's method on the depressed cubic t^3 + 3Pt + 2Q = 0, x = t - b / 3a.
    const double p = (c / a - b * b / (3.0 * a * a)) / 3.0;
    const double q = (2.0 * b * b * b / (27.0 * a * a * a) + d / a - b * c / (3.0 * a * a)) / 2.0;
    const double disc = p * p * p + q * q;
    std::vector<double> roots;
    if (disc > 0) {
        roots = {SignedCbrt(std::sqrt(disc) - q) + SignedCbrt(-q - std::sqrt(disc))};
    } else if (disc < 0) {
        // A negative disc implies a negative p, so r is real and not zero. Roots come largest,
        // smallest, middle: x^3 - 6x^2 + 11x - 6 gives 3, 1, 2.
        const double r = std::sqrt(-p);
        // Rounding may carry the cosine argument just outside [-1, 1]; acos would give NaN there.
        const double cosine = std::fmax(-1.0, std::fmin(1.0, -q / (r * r * r)));
        const double phi = std::acos(cosine);
        roots = {2.0 * r * std::cos(phi / 3.0), 2.0 * r * std::cos(phi / 3.0 + 2.0943951023931953),
                 2.0 * r * std::cos(phi / 3.0 + 4.1887902047863905)};
    } else if (std::fabs(q) < kZero) {
        roots = {0.0};
    } else {
        const double u = SignedCbrt(q);
        roots = {u, -2.0 * u};
    }
    for (double& root : roots) root -= b / (3.0 * a);
    return roots;
}
