/*
 * Evaluates, measures and splits Bezier curves by multiplying small matrices with the control
 * points, one point per row. Matrices that depend on the point count alone are cached for the
 * whole process, and the quadrature rule is built once. Arc length integrates the speed taken from
 * the derivative curve, and the search for a parameter by length builds on both. The free
 * functions at the end work on single coordinates and hand polynomial coefficients to the root
 * solvers.
 */
#include "src/foundation/utils/Bezier.h"

#include <array>
#include <cmath>
#include <map>
#include <stdexcept>

#include "src/foundation/utils/RootSolvers.h"

namespace Bezier {

namespace {

// Multiplying before dividing keeps each step a whole number: C(4, 2) runs 1, 3, 6.
double Binomial(int n, int k) {
    double result = 1.0;
    for (int i = 1; i <= k; ++i) result = result * (n - k + i) / i;
    return result;
}

// The Bernstein coefficient matrix: B(t) = [1, t, ..., t^(n-1)] * M(n) * P.
Eigen::MatrixXd MakeBasis(int n) {
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(n, n);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k <= i; ++k) {
            // For n = 3 the rows are (1, 0, 0), (-2, 2, 0) and (1, -2, 1), the coefficients of 1,
            // t and t squared.
            m(i, k) = (((i - k) % 2) ? -1.0 : 1.0) * Binomial(n - 1, i) * Binomial(i, k);
        }
    }
    return m;
}

// Left split matrix: row r gives the r-th control point of the part over [0, t].
Eigen::MatrixXd MakeLeftSplit(int n, double t) {
    Eigen::MatrixXd left = Eigen::MatrixXd::Zero(n, n);
    for (int r = 0; r < n; ++r) {
        // std::pow(0, 0) is 1, so t = 0 and t = 1 need no special case.
        for (int c = 0; c <= r; ++c) left(r, c) = Binomial(r, c) * std::pow(t, c) * std::pow(1.0 - t, r - c);
    }
    return left;
}

// Derives the matrix for [t, 1] from the left one: row i is left row n-1-i moved i columns to the
// right. Row 0 is therefore the last left row, which makes both parts meet in the same point.
Eigen::MatrixXd MakeRightSplit(const Eigen::MatrixXd& left) {
    const auto n = left.rows();
    Eigen::MatrixXd right = Eigen::MatrixXd::Zero(n, n);
    for (Eigen::Index i = 0; i < n; ++i) {
        for (Eigen::Index k = 0; i + k < n; ++k) right(i, i + k) = left(n - 1 - i, k);
    }
    return right;
}

// A process-wide cache of matrices by degree, filled on first use under its lock and never emptied;
// std::map nodes never move, so a returned reference stays valid.
class MatrixCache {
public:
    // The key is n alone, so one cache must always be used with the same maker. The maker runs
    // under the lock and must not call Get on the same cache.
    template <typename Make>
    const Eigen::MatrixXd& Get(int n, Make make) {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = matrices.find(n);
        if (found == matrices.end()) found = matrices.emplace(n, make(n)).first;
        return found->second;
    }

private:
    std::mutex mutex;
    std::map<int, Eigen::MatrixXd> matrices;
};

MatrixCache& BasisCache() {
    static MatrixCache cache;
    return cache;
}
MatrixCache& LeftHalfCache() {
    static MatrixCache cache;
    return cache;
}
MatrixCache& RightHalfCache() {
    static MatrixCache cache;
    return cache;
}

const Eigen::MatrixXd& Basis(int n) {
    return BasisCache().Get(n, MakeBasis);
}

// Nodes and weights of the 24-point Gauss-Legendre rule, computed once by Newton's method on P24.
struct GaussLegendre {
    static constexpr int kCount = 24;
    std::array<double, kCount> nodes{};
    std::array<double, kCount> weights{};

    // Each root starts from a cosine estimate, close enough for Newton's method to settle on a
    // different node for each i.
    GaussLegendre() {
        constexpr double kPi = 3.141592653589793;
        for (int i = 0; i < kCount; ++i) {
            double x = std::cos(kPi * (i + 0.75) / (kCount + 0.5));
            double derivative = 0.0;
            for (int iteration = 0; iteration < 100; ++iteration) {
                double p0 = 1.0, p1 = x;
                // The three-term Legendre recurrence leaves P24(x) in p1 and P23(x) in p0, both
                // needed for the derivative.
                for (int k = 2; k <= kCount; ++k) {
                    const double pk = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
                    p0 = p1;
                    p1 = pk;
                }
                derivative = kCount * (x * p1 - p0) / (x * x - 1.0);
                const double step = p1 / derivative;
                x -= step;
                if (std::fabs(step) < 1e-16) break;
            }
            nodes[i] = x;
            weights[i] = 2.0 / ((1.0 - x * x) * derivative * derivative);
        }
    }
};

const GaussLegendre& Quadrature() {
    static const GaussLegendre rule;
    return rule;
}

}  // namespace

Curve::Curve(const PointList& list) : points(static_cast<Eigen::Index>(list.size()), 2) {
    for (size_t i = 0; i < list.size(); ++i) points.row(static_cast<Eigen::Index>(i)) = list[i].transpose();
}

// Private, so the factories here call new directly instead of std::make_shared.
Curve::Curve(Eigen::MatrixX2d points) : points(std::move(points)) {}

Curve::Ptr Curve::CopyFrom(const Curve& other) {
    return Ptr(new Curve(other.points));
}

PointList Curve::ControlPoints() const {
    PointList list;
    list.reserve(Size());
    for (Eigen::Index i = 0; i < points.rows(); ++i) list.emplace_back(points(i, 0), points(i, 1));
    return list;
}

// Row vector of powers times basis times points. At t = 0 the powers are (1, 0, ...), which yields
// the first control point.
Point Curve::ValueAt(double t) const {
    const auto n = static_cast<int>(points.rows());
    if (n == 0) return Point(0.0, 0.0);
    Eigen::RowVectorXd powers(n);
    for (int i = 0; i < n; ++i) powers(i) = std::pow(t, i);
    return (powers * Basis(n) * points).transpose();
}

Curve::Ptr Curve::Derivative() const {
    // Several threads may ask at once; one builds the curve and the others wait for it, so the
    // const method can fill the mutable member.
    std::call_once(derivativeOnce, [this] {
        const auto n = points.rows();
        if (n <= 1) {
            derivative = Ptr(new Curve(Eigen::MatrixX2d::Zero(1, 2)));
            return;
        }
        Eigen::MatrixX2d d(n - 1, 2);
        for (Eigen::Index k = 0; k + 1 < n; ++k) {
            // Derivative control points are the differences of neighbours times the degree: three
            // points give two, each scaled by 2.
            d.row(k) = static_cast<double>(n - 1) * (points.row(k + 1) - points.row(k));
        }
        derivative = Ptr(new Curve(std::move(d)));
    });
    return derivative;
}

Point Curve::DerivativeAt(unsigned order, double t) const {
    if (order == 0) throw std::invalid_argument("Parameter 'n' cannot be zero.");
    Ptr level = Derivative();
    // Every level keeps its own derivative, so repeated calls reuse the chain. Past the degree the
    // value stays (0, 0).
    for (unsigned i = 1; i < order; ++i) level = level->Derivative();
    return level->ValueAt(t);
}

double Curve::Length(double t0, double t1) const {
    const Ptr d = Derivative();
    const GaussLegendre& rule = Quadrature();
    // Maps the rule's interval [-1, 1] onto [t0, t1]. When t1 is below t0, half is negative and so
    // is the length.
    const double half = (t1 - t0) / 2.0;
    const double middle = (t0 + t1) / 2.0;
    double sum = 0.0;
    for (int i = 0; i < GaussLegendre::kCount; ++i) {
        sum += rule.weights[i] * d->ValueAt(half * rule.nodes[i] + middle).norm();
    }
    return sum * half;
}

double Curve::ParameterAfterLength(double t, double s, double epsilon, int maxIterations) const {
    // The target is measured from the curve's start, so a negative s searches backwards.
    const double target = LengthTo(t) + s;
    if (target < 0.0) return 0.0;
    if (target > LengthTo(1.0)) return 1.0;
    for (int i = 0; i < maxIterations; ++i) {
        const double e = LengthTo(t) - target;
        const double g = DerivativeAt(1, t).norm();
        const double h = DerivativeAt(2, t).norm();
        // Here e is the length still in error, g the speed and h the size of the second
        // derivative. With e = 0 the parameter stays put.
        const double next = t - 2.0 * e * g / (2.0 * g * g - h * e);
        // A flat spot (zero speed) makes the step undefined: keep the last good parameter.
        if (!std::isfinite(next)) break;
        t = next;
        // e was measured before the step, so the parameter returned is one step better than the
        // one tested.
        if (std::fabs(e) < epsilon) break;
    }
    return t;
}

std::pair<Curve::Ptr, Curve::Ptr> Curve::Split(double t) const {
    const auto n = static_cast<int>(points.rows());
    if (n == 0) return {Ptr(new Curve(PointList{})), Ptr(new Curve(PointList{}))};
    Eigen::MatrixXd left;
    Eigen::MatrixXd right;
    // Halving is cached because its matrices depend on n alone; for another t they would differ
    // under the same key.
    if (t == 0.5) {
        left = LeftHalfCache().Get(n, [](int size) { return MakeLeftSplit(size, 0.5); });
        right = RightHalfCache().Get(n, [](int size) { return MakeRightSplit(MakeLeftSplit(size, 0.5)); });
    } else {
        left = MakeLeftSplit(n, t);
        right = MakeRightSplit(left);
    }
    return {Ptr(new Curve(Eigen::MatrixX2d(left * points))),
            Ptr(new Curve(Eigen::MatrixX2d(right * points)))};
}

}  // namespace Bezier

namespace {

// Takes the first fitting root in the solver's order. The 100 lies far outside [0, 1], so callers
// can tell it from a parameter.
double FirstRootInUnit(const std::vector<double>& roots) {
    for (double r : roots) {
        if (r >= 0.0 && r <= 1.0) return r;
    }
    return 100.0;
}

}  // namespace

double FindLinearBezierT(double p0, double p1, double x, double epsilon) {
    // Testing the ends first keeps a root that rounding pushed just outside [0, 1] from being
    // lost.
    if (std::fabs(p0 - x) < epsilon) return 0.0;
    if (std::fabs(p1 - x) < epsilon) return 1.0;
    return FirstRootInUnit(SolveLinear(p1 - p0, p0 - x));
}

double FindQuadraticBezierT(double p0, double p1, double p2, double x, double epsilon) {
    if (std::fabs(p0 - x) < epsilon) return 0.0;
    if (std::fabs(p2 - x) < epsilon) return 1.0;
    // Coefficients of B(t) - x, highest power first. Points 0, 1, 4 with x = 1.5 give 2, 2 and
    // -1.5, hence t = 0.5.
    return FirstRootInUnit(SolveQuadratic(p0 - 2.0 * p1 + p2, 2.0 * p1 - 2.0 * p0, p0 - x));
}

double FindCubicBezierT(double p0, double p1, double p2, double p3, double x, double epsilon) {
    if (std::fabs(p0 - x) < epsilon) return 0.0;
    if (std::fabs(p3 - x) < epsilon) return 1.0;
    // The same expansion for four points, from the cubic term down to the constant.
    return FirstRootInUnit(SolveCubic(-p0 + 3.0 * p1 - 3.0 * p2 + p3, 3.0 * p0 - 6.0 * p1 + 3.0 * p2,
                                      3.0 * p1 - 3.0 * p0, p0 - x));
}
