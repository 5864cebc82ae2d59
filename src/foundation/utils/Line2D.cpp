/*
 * Reduces points, an angle or a fixed coordinate to the coefficients A, B and C, from which the
 * queries are answered. A coefficient is compared with zero as a ValueKey before it is divided by,
 * which is where the empty answers come from. The ends matter only to the bounds check in
 * Intersection and to the rotations. A rotation picks two points of the line, turns them and
 * rebuilds the whole object through the two-point constructor.
 */
#include "src/foundation/utils/Line2D.h"

#include <cmath>
#include <limits>

#include "src/foundation/utils/Geometry.h"

// (0,1) and (1,3) give A = 2, B = -1, C = 1, that is 2x - y + 1 = 0. Equal points give A = B = C =
// 0, the degenerate line.
Line2D::Line2D(const PairF& p, const PairF& q, bool isSegment)
    // Coefficients carry the default tolerance whatever the points carried.
    : A((q.y - p.y).value), B((p.x - q.x).value), C((q.x * p.y - p.x * q.y).value) {
    if (isSegment) ends = std::make_shared<Ends>(Ends{p.x.value, p.y.value, q.x.value, q.y.value});
}

Line2D::Line2D(const PairF& p, const ValueKey& angle) {
    // fmod first: repeated subtraction of pi never ends for infinite or huge angles.
    ValueKey a(std::isfinite(angle.value) ? std::fmod(angle.value, kPi)
                                          : std::numeric_limits<double>::quiet_NaN());
    while (a < ValueKey(0.0)) a += ValueKey(kPi);
    while (a >= ValueKey(kPi)) a -= ValueKey(kPi);
    // The vertical case is split off because tan grows without bound near pi/2. Otherwise the
    // slope form y = kx + c is used: pi/4 through (1,3) gives k = 1 and C = 2.
    if (a == ValueKey(0.0)) {
        A = 0.0, B = 1.0, C = -p.y.value;
    } else if (a == ValueKey(kPi / 2.0)) {
        A = 1.0, B = 0.0, C = -p.x.value;
    } else {
        const double k = std::tan(a.value);
        A = k, B = -1.0, C = p.y.value - k * p.x.value;
    }
}

Line2D::Line2D(const ValueKey& c, bool vertical) {
    if (vertical) {
        A = 1.0, B = 0.0, C = -c.value;
    } else {
        A = 0.0, B = 1.0, C = -c.value;
    }
}

ValueKey Line2D::Angle() const {
    if (A == ValueKey(0.0)) return ValueKey(0.0);
    if (B == ValueKey(0.0)) return ValueKey(kPi / 2.0);
    // atan answers between -pi/2 and pi/2, so a falling line is lifted by pi: A = B = 1 gives
    // -pi/4, returned as 3pi/4.
    double theta = std::atan(-A.value / B.value);
    if (theta < 0) theta += kPi;
    return ValueKey(theta);
}

std::shared_ptr<ValueKey> Line2D::XAt(const ValueKey& y) const {
    if (A == ValueKey(0.0)) return nullptr;
    return std::make_shared<ValueKey>(-(B.value * y.value + C.value) / A.value);
}

std::shared_ptr<ValueKey> Line2D::YAt(const ValueKey& x) const {
    if (B == ValueKey(0.0)) return nullptr;
    return std::make_shared<ValueKey>(-(A.value * x.value + C.value) / B.value);
}

// Solves both equations by Cramer's rule; the two denominators differ in sign because the
// numerators do. x - y = 0 and x + y - 2 = 0 give x = 2/2 and y = -2/-2, the point (1,1).
// Coinciding lines count as parallel.
std::shared_ptr<PairF> Line2D::Intersection(const Line2D& other, bool checkBounds) const {
    const ValueKey &a1 = A, &b1 = B, &c1 = C;
    const ValueKey &a2 = other.A, &b2 = other.B, &c2 = other.C;
    if (a1 * b2 == b1 * a2) return nullptr;
    const ValueKey x = (b1 * c2 - c1 * b2) / (a1 * b2 - b1 * a2);
    const ValueKey y = (a1 * c2 - c1 * a2) / (b1 * a2 - a1 * b2);
    // Only this line's bounds are tested and `other` counts as endless, so a segment-to-segment
    // test needs the call in both directions. A slanted line without ends has no bounds to fail.
    if (checkBounds) {
        std::shared_ptr<ValueKey> minX, maxX, minY, maxY;
        if (ends) {
            const Ends& e = *ends;
            minX = std::make_shared<ValueKey>(ValueKey::Select(e[0] < e[2], e[0], e[2]));
            maxX = std::make_shared<ValueKey>(ValueKey::Select(e[0] > e[2], e[0], e[2]));
            minY = std::make_shared<ValueKey>(ValueKey::Select(e[1] < e[3], e[1], e[3]));
            maxY = std::make_shared<ValueKey>(ValueKey::Select(e[1] > e[3], e[1], e[3]));
        } else if (b1 == ValueKey(0.0)) {
            minX = std::make_shared<ValueKey>(-c1.value / a1.value);
            maxX = minX;
        } else if (a1 == ValueKey(0.0)) {
            minY = std::make_shared<ValueKey>(-c1.value / b1.value);
            maxY = minY;
        }
        if ((minX && x < *minX) || (minY && y < *minY) || (maxX && x > *maxX) || (maxY && y > *maxY)) {
            return nullptr;
        }
    }
    return std::make_shared<PairF>(x, y);
}

// Crosses this line with one at a right angle through the point. The sum may exceed pi, which the
// angle constructor reduces. The foot may lie beyond a segment's ends.
std::shared_ptr<PairF> Line2D::FootOfPerpendicular(const PairF& point) const {
    return Intersection(Line2D(point, Angle() + ValueKey(kPi / 2.0)), false);
}

void Line2D::RotateByRatio(const PairF& centre, const ValueKey& angle, const ValueKey& ratio) {
    if (ratio == ValueKey(0.0) || !ratio.IsFinite()) return;
    PairF p, q;
    if (ends) {
        p = PairF((*ends)[0], (*ends)[1]);
        q = PairF((*ends)[2], (*ends)[3]);
    } else if (B == ValueKey(0.0)) {
        // A vertical line has no y for a given x, so its two sample points are taken at y = 0 and
        // y = 1 instead.
        const auto x0 = XAt(0.0), x1 = XAt(1.0);
        if (!x0 || !x1) return;  // A = B = 0: no points to turn
        p = PairF(*x0, 0.0);
        q = PairF(*x1, 1.0);
    } else {
        const auto y0 = YAt(0.0), y1 = YAt(1.0);
        p = PairF(0.0, *y0);
        q = PairF(1.0, *y1);
    }
    // The rebuilt segment gets an Ends object of its own, so copies sharing the old one keep their
    // position.
    const bool segment = ends != nullptr;
    *this = Line2D(RotatePointByRatio(centre, p, angle, ratio), RotatePointByRatio(centre, q, angle, ratio),
                   segment);
}

void Line2D::Rotate(const PairF& centre, const ValueKey& angle, const PairF& scale) {
    if (scale.x <= ValueKey(0.0) || scale.y <= ValueKey(0.0)) return;
    RotateByRatio(centre, angle, scale.x / scale.y);
}
