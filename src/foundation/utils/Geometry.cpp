/*
 * Turns, measures and scales points and sizes for the canvas controls. VectorAngle and RotatePoint
 * refuse non-positive scale sides, reduce the scale to x / y and hand over to their ByRatio forms,
 * which stretch x by that ratio so that both axes share one unit. CoverScale builds on the rest:
 * it fits the target with ScaleToFit, turns the source's corners with RotatePoint and lets
 * MinRayHitRatio collect the largest enlargement.
 */
#include "src/foundation/utils/Geometry.h"

#include <cmath>
#include <utility>

ValueKey RadiansToDegrees(const ValueKey& radians) {
    return ValueKey(radians.value / kPi * 180.0);
}

ValueKey DegreesToRadians(const ValueKey& degrees) {
    return ValueKey(degrees.value / 180.0 * kPi);
}

ValueKey PointDistance(const PairF& p, const PairF& q) {
    const double dx = q.x.value - p.x.value;
    const double dy = q.y.value - p.y.value;
    return ValueKey(std::sqrt(dy * dy + dx * dx));
}

PairF PointAtAngle(const PairF& centre, const ValueKey& angle, const ValueKey& distance) {
    // The remainder drops whole turns, so 2.5π lands on the π/2 branch. The axis branches exist
    // because cos(π/2) in doubles is a tiny non-zero number, which would move a point off its
    // axis.
    const ValueKey a(std::fmod(angle.value, 2.0 * kPi));
    const double d = distance.value;
    PairF offset;
    if (a == ValueKey(0.0)) {
        offset = PairF(d, 0.0);
    } else if (a == ValueKey(kPi)) {
        offset = PairF(-d, 0.0);
    } else if (a == ValueKey(kPi / 2.0)) {
        offset = PairF(0.0, d);
    } else if (a == ValueKey(4.71238898038469)) {
        offset = PairF(0.0, -d);
    } else {
        offset = PairF(d * std::cos(a.value), d * std::sin(a.value));
    }
    return centre + offset;
}

ValueKey VectorAngleByRatio(const PairF& from, const PairF& to, const ValueKey& ratio) {
    if (ratio == ValueKey(0.0) || !ratio.IsFinite()) return ValueKey(0.0);
    double angle =
        std::atan2(to.y.value - from.y.value, to.x.value * ratio.value - from.x.value * ratio.value);
    if (angle < 0) angle += 2.0 * kPi;
    return ValueKey(angle);
}

ValueKey VectorAngle(const PairF& from, const PairF& to, const PairF& scale) {
    if (scale.x <= ValueKey(0.0) || scale.y <= ValueKey(0.0)) return ValueKey(0.0);
    return VectorAngleByRatio(from, to, scale.x / scale.y);
}

PairF RotatePointByRatio(const PairF& centre, const PairF& point, const ValueKey& angle,
                         const ValueKey& ratio) {
    if (ratio == ValueKey(0.0) || !ratio.IsFinite()) return point;
    const double r = ratio.value;
    const double cx = centre.x.value * r;
    // Rotation happens in the stretched space and x is divided back at the end. With ratio 2,
    // centre (0.5, 0.5), point (0.75, 0.5) and a quarter turn, dx is 0.5 and dy 0, so the result
    // is (0.5, 1.0): a quarter of the width and half of the height are the same length on a 2:1
    // canvas.
    const double dx = point.x.value * r - cx;
    const double dy = point.y.value - centre.y.value;
    const double c = std::cos(angle.value);
    const double s = std::sin(angle.value);
    const double x = dx * c - dy * s + cx;
    const double y = dy * c + dx * s + centre.y.value;
    return PairF(x / r, y);
}

PairF RotatePoint(const PairF& centre, const PairF& point, const ValueKey& angle, const PairF& scale) {
    if (scale.x <= ValueKey(0.0) || scale.y <= ValueKey(0.0)) return point;
    return RotatePointByRatio(centre, point, angle, scale.x / scale.y);
}

void ScaleToFitWH(PairF& size, const ValueKey& width, const ValueKey& height) {
    const ValueKey zero(0.0);
    if (size.x <= zero || size.y <= zero) return;
    const bool widthBounds = width > zero;
    const bool heightBounds = height > zero;
    if (!widthBounds && !heightBounds) return;
    if (!widthBounds) {
        // The free side is computed before the bounded one is overwritten, since it needs the old
        // proportion: 4 x 2 with height 1 gives x = 1 / 2 * 4 = 2, then y = 1.
        size.x = height / size.y * size.x;
        size.y = height;
    } else if (!heightBounds) {
        size.y = width / size.x * size.y;
        size.x = width;
    } else {
        const ValueKey r = size.x / size.y;
        const ValueKey bound = width / height;
        if (r > bound) {
            size.x = width;
            size.y = width / r;
        } else {
            size.y = height;
            size.x = height * r;
        }
    }
}

void ScaleToFit(PairF& size, const PairF& bound) {
    ScaleToFitWH(size, bound.x, bound.y);
}

bool IsNearPoint(const PairF& pixelScale, const ValueKey& factor, const PairF& a, const PairF& b) {
    const double limit = 5.0 * factor.value;
    return std::fabs(b.x.value - a.x.value) * pixelScale.x.value < limit &&
           std::fabs(b.y.value - a.y.value) * pixelScale.y.value < limit;
}

void MinRayHitRatio(const PairF& point, const PairF& a, const PairF& b, ValueKey& ratio) {
    // origin + t * point = a + s * (b - a), both parameters within [0, 1].
    const double px = point.x.value, py = point.y.value;
    const double ex = b.x.value - a.x.value, ey = b.y.value - a.y.value;
    const double denominator = px * ey - py * ex;
    if (denominator == 0.0 || !std::isfinite(denominator)) return;  // parallel or degenerate
    const double ax = a.x.value, ay = a.y.value;
    // Crossing the equation with the edge removes s, crossing it with the ray removes t. For point
    // (4, 0) and the edge (2, -1) to (2, 1) the denominator is 8, t and s are 0.5 and the ratio is
    // 2.
    const double t = (ax * ey - ay * ex) / denominator;
    const double s = (ax * py - ay * px) / denominator;
    // The slack keeps a ray through a corner shared by two edges from slipping past both by
    // rounding.
    constexpr double kEdge = 1e-12;
    if (t <= 0.0 || t > 1.0 + kEdge || s < -kEdge || s > 1.0 + kEdge) return;
    const double hitRatio = 1.0 / t;  // |point| / |t * point|
    if (hitRatio > ratio.value) ratio = ValueKey(hitRatio, ratio.Tolerance());
}

PairF CoverScale(const PairF& source, const PairF& target, const ValueKey& degrees) {
    double sw = source.x.value, sh = source.y.value;
    const double tw = target.x.value, th = target.y.value;
    // The negated form also catches a NaN side, for which every comparison is false.
    if (!(sw > 0.0 && sh > 0.0 && tw > 0.0 && th > 0.0)) return PairF(ValueKey(1.0), ValueKey(1.0));
    const int whole = degrees.ToInt();
    if (std::fabs(degrees.value - whole) < 1e-9 && whole % 90 == 0) {
        // At an odd quarter turn the source's width lies along the target's height, so its sides
        // are swapped for the comparison and swapped back for the result. A 200 x 100 source at 90
        // degrees on a 200 x 100 target goes through 100 x 200, 200 x 400 and 400 x 200, which
        // returns (2, 2).
        const bool swapped = whole % 180 != 0;
        if (swapped) std::swap(sw, sh);
        if (sw / sh >= tw / th) {
            sw = sw * th / sh;
            sh = th;
        } else {
            sh = sh * tw / sw;
            sw = tw;
        }
        if (swapped) std::swap(sw, sh);
        return PairF(ValueKey(sw / tw), ValueKey(sh / th));
    }
    PairF fitted{ValueKey(tw), ValueKey(th)};
    ScaleToFit(fitted, PairF(ValueKey(sw), ValueKey(sh)));
    const double fw = fitted.x.value, fh = fitted.y.value;
    const PairF origin(ValueKey(0.0), ValueKey(0.0));
    const PairF corners[4] = {
        PairF(ValueKey(-sw / 2), ValueKey(-sh / 2)), PairF(ValueKey(-sw / 2), ValueKey(sh / 2)),
        PairF(ValueKey(sw / 2), ValueKey(sh / 2)), PairF(ValueKey(sw / 2), ValueKey(-sh / 2))};
    const PairF edges[4][2] = {
        {PairF(ValueKey(-fw / 2), ValueKey(-fh / 2)), PairF(ValueKey(-fw / 2), ValueKey(fh / 2))},
        {PairF(ValueKey(-fw / 2), ValueKey(fh / 2)), PairF(ValueKey(fw / 2), ValueKey(fh / 2))},
        {PairF(ValueKey(fw / 2), ValueKey(fh / 2)), PairF(ValueKey(fw / 2), ValueKey(-fh / 2))},
        {PairF(ValueKey(fw / 2), ValueKey(-fh / 2)), PairF(ValueKey(-fw / 2), ValueKey(-fh / 2))}};
    // Starting at 1 means the corners can only enlarge the source; k then carries the largest
    // ratio through all pairs of corner and edge. Two equal squares at 45 degrees give about
    // 1.414.
    ValueKey k(1.0);
    const ValueKey radians = DegreesToRadians(degrees);
    for (const PairF& corner : corners) {
        const PairF turned = RotatePoint(origin, corner, radians, PairF(ValueKey(1.0), ValueKey(1.0)));
        for (const auto& edge : edges) MinRayHitRatio(turned, edge[0], edge[1], k);
    }
    return PairF(ValueKey(sw * k.value / fw), ValueKey(sh * k.value / fh));
}
