#pragma once
// Plane Bezier curves of any degree in the matrix (Bernstein) form: points and derivatives at a
// parameter, arc length, the parameter after a given arc length, and splitting. A curve is immutable
// once made; its derivative curve is built once on first use and shared, safely across threads.

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <Eigen/Core>

namespace Bezier {

using Point = Eigen::Vector2d;
using PointList = std::vector<Point>;

class Curve {
public:
    using Ptr = std::shared_ptr<Curve>;

    explicit Curve(const PointList& points);
    Curve(const Curve&) = delete;
    Curve& operator=(const Curve&) = delete;

    // A new curve on the other's control points; nothing cached is copied.
    static Ptr CopyFrom(const Curve& other);

    size_t Size() const { return static_cast<size_t>(points.rows()); }
    PointList ControlPoints() const;
    // (0, 0) for a curve without points.
    Point ValueAt(double t) const;
    // The first derivative curve; a curve of one point (or none) has the constant (0, 0).
    Ptr Derivative() const;
    // The derivative of the given order (>= 1) at t; order 0 throws std::invalid_argument.
    Point DerivativeAt(unsigned order, double t) const;
    Point TangentAt(double t) const { return DerivativeAt(1, t); }
    // Arc length between two parameters (24-point Gauss-Legendre quadrature).
    double Length(double t0, double t1) const;
    double LengthTo(double t) const { return Length(0.0, t); }
    // The parameter whose arc length from 0 exceeds that of t by s: 0 when the target lies before the
    // start, 1 when beyond the end, otherwise found by at most maxIterations Halley steps.
    double ParameterAfterLength(double t, double s, double epsilon, int maxIterations) const;
    // The parts of the curve over [0, t] and [t, 1].
    std::pair<Ptr, Ptr> Split(double t) const;

private:
    explicit Curve(Eigen::MatrixX2d points);

    Eigen::MatrixX2d points;
    mutable std::once_flag derivativeOnce;
    mutable Ptr derivative;
};

}  // namespace Bezier

// The parameter t in [0, 1] at which the one-dimensional Bezier of the given points takes the value x;
// 0 or 1 when x is within epsilon of the first or the last point (the first is tested first), and 100
// when no root lies in [0, 1].
double FindLinearBezierT(double p0, double p1, double x, double epsilon);
double FindQuadraticBezierT(double p0, double p1, double p2, double x, double epsilon);
double FindCubicBezierT(double p0, double p1, double p2, double p3, double x, double epsilon);
