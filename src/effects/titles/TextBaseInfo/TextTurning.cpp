/*
 * Turns points about a centre in coordinates whose y axis points down, and builds matrices for a
 * turn about a point. The point turns go through AngleOfPoints and so carry its rounding to 0.01
 * degree; the matrices work straight from the angle.
 */
#include "src/effects/titles/TextBaseInfo/TextTurning.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

double AngleOfPoints(const PairF& p, const PairF& q) {
    const double dx = q.x.value - p.x.value;
    // The y difference is taken the other way round from x, so angles grow counterclockwise on a
    // y-down frame: from (0, 0) to (1, 1) gives 360 - 45 = 315.
    const double dy = p.y.value - q.y.value;
    if (std::fabs(dx) < 2e-8) return p.y.value <= q.y.value ? 270.0 : 90.0;
    if (std::fabs(dy) < 2e-8) return p.x.value < q.x.value ? 0.0 : 180.0;
    double degrees = std::atan(std::fabs(dy / dx)) * 180.0 / kPi;
    degrees = std::round(degrees * 100.0) / 100.0;
    if (dx > 0 && dy > 0) return degrees;
    if (dx < 0 && dy > 0) return 180.0 - degrees;
    if (dx < 0 && dy < 0) return 180.0 + degrees;
    return 360.0 - degrees;
}

PairF RotateAboutPoint(const PairF& p, const PairF& c, double degrees) {
    const double dx = p.x.value - c.x.value, dy = p.y.value - c.y.value;
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (distance < 2e-8) return p;
    // For p = (1, 0) about (0, 0) by 90 the angle to c is 180, so the direction is -90 and the
    // result (0, -1).
    const double direction = (180.0 - AngleOfPoints(p, c) - degrees) * kPi / 180.0;
    return PairF(ValueKey(c.x.value + distance * std::cos(direction)),
                 ValueKey(c.y.value + distance * std::sin(direction)));
}

PairF RotateAboutPointUnlessClose(const PairF& p, const PairF& c, double degrees) {
    if (std::fabs(p.x.value - c.x.value) < 0.001 && std::fabs(p.y.value - c.y.value) < 0.001) return p;
    return RotateAboutPoint(p, c, degrees);
}

Mat4 MakeRotationAboutPoint(const Vec3& centre, float degrees) {
    Mat4 m = Mat4Translate(Mat4(), centre);
    m = Mat4Rotate(m, degrees * 0.017453292f, {0, 0, 1});
    return Mat4Translate(m, {-centre[0], -centre[1], -centre[2]});
}

Mat4 MakeReverseRotationAboutPoint(const Vec3& centre, float degrees) {
    return MakeRotationAboutPoint(centre, 360.0f - degrees);
}
