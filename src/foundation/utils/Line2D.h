#pragma once
// A straight line A*x + B*y + C = 0, optionally standing for the segment between two ends. Copies
// share the ends. Queries that can have no answer (parallel lines, a horizontal line's x) return an
// empty pointer.

#include <array>
#include <memory>

#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/ValueKey.h"

class Line2D {
public:
    using Ends = std::array<ValueKey, 4>;  // x1, y1, x2, y2

    // Through two points; with isSegment the points are kept as the ends.
    Line2D(const PairF& p, const PairF& q, bool isSegment);
    // Through a point at an angle (radians, taken modulo pi).
    Line2D(const PairF& p, const ValueKey& angle);
    // x = c when vertical, else y = c.
    Line2D(const ValueKey& c, bool vertical);

    // Direction in [0, pi).
    ValueKey Angle() const;
    std::shared_ptr<ValueKey> XAt(const ValueKey& y) const;
    std::shared_ptr<ValueKey> YAt(const ValueKey& x) const;
    // The crossing point; empty for parallel lines, and with checkBounds when the point lies outside
    // this line's own bounds (its ends, or the fixed coordinate of an axis-parallel line).
    std::shared_ptr<PairF> Intersection(const Line2D& other, bool checkBounds) const;
    std::shared_ptr<PairF> FootOfPerpendicular(const PairF& point) const;
    // Turns the line about centre; a degenerate line (A = B = 0) is left as it is.
    void RotateByRatio(const PairF& centre, const ValueKey& angle, const ValueKey& ratio);
    void Rotate(const PairF& centre, const ValueKey& angle, const PairF& scale);

    ValueKey A;
    ValueKey B;
    ValueKey C;
    std::shared_ptr<Ends> ends;
};
