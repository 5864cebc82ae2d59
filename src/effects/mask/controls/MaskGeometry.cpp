/*
 * Supplies the angle and point arithmetic on which the line and quad handlers build their handles,
 * hit tests and drags; the functions keep no state. Turning goes through RotationAbout, which
 * mirrors the angle it is given, so a caller undoes a turn of θ by passing MirrorAngle(θ), as the
 * two mirrorings cancel. AngleOfPoint reads a pointer direction in that same sense, and
 * UnwrapAngle then joins it to the angle held so far.
 */
#include "src/effects/mask/controls/MaskGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPiD = 3.14159265358979323846;

double Radians(double degrees) {
    return degrees * kPiD / 180.0;
}

}  // namespace

float MirrorAngle(float degrees) {
    return 360.0f - degrees;
}

float AngleOfPoint(const FloatPoint& p, const FloatPoint& c) {
    const double dx = p.x - c.x, dy = p.y - c.y;
    // Within 0.01 of the vertical through c the answer is exactly 90 or 270, which also keeps dx =
    // 0 out of the division below; p equal to c gives 270.
    if (std::fabs(dx) < 0.01) return dy > 0 ? 90.0f : 270.0f;
    if (std::fabs(dy) < 0.01) return dx < 0 ? 0.0f : 180.0f;
    double alpha = std::atan(std::fabs(dy / dx)) * 180.0 / kPiD;
    alpha = std::round(alpha * 100.0) / 100.0;
    if (std::fabs(alpha) < 0.01) alpha = 0.0;
    // alpha is the acute angle to the x axis and the signs choose the quadrant: offsets (-1, 1),
    // (1, 1), (1, -1) and (-1, -1) give 45, 135, 225 and 315.
    if (dx <= 0) return static_cast<float>(dy > 0 ? alpha : 360.0 - alpha);
    return static_cast<float>(dy > 0 ? 180.0 - alpha : 180.0 + alpha);
}

bool NearlyEqual(float a, float b) {
    return std::fabs(a - b) < 2e-6f;
}

float UnwrapAngle(float previous, float next) {
    const float c = std::fmod(previous + 36000.0f, 360.0f);
    const float d = std::fmod(next + 36000.0f, 360.0f);
    const float turns = previous / 360.0f;
    if (NearlyEqual(c, d)) return previous;
    if (NearlyEqual(previous, 0.0f)) return (d > 0 && d < 180) ? d : d - 360.0f;
    if (NearlyEqual(c, 0.0f)) return (d > 0 && d < 180) ? d + previous : previous - 360.0f + d;
    if (NearlyEqual(d, 0.0f)) return ((c > 0 && c < 180) ? std::floor(turns) : std::ceil(turns)) * 360.0f;
    // Crossing the seam upwards enters the next turn: previous 355 and next 5 give 1 * 360 + 5 =
    // 365. The line after it is the reverse: 5 and then 355 give -5.
    if (c > 350 && c < 360 && d > 0 && d < 10) return std::ceil(turns) * 360.0f + d;
    if (d > 350 && d < 360 && c > 0 && c < 10) return std::floor(turns) * 360.0f - 360.0f + d;
    return std::floor(turns) * 360.0f + d;
}

float ClampBetween(float v, float b1, float b2) {
    return std::clamp(v, std::min(b1, b2), std::max(b1, b2));
}

float FloatPointDistance(const FloatPoint& p, const FloatPoint& q) {
    return std::hypot(p.x - q.x, p.y - q.y);
}

int OddPixelSize(float zoom, int k) {
    int size = static_cast<int>(std::floor(k * zoom));
    if (size % 2 != 0) --size;
    return size + 1;
}

float RotateHandleOffset(float canvasPixelWidth, float canvasPixelHeight) {
    const float side = std::min(canvasPixelWidth, canvasPixelHeight);
    return side > 0 ? 70.0f / side : 0.0f;
}

Mat4 RotationAbout(const FloatPoint& c, float degrees) {
    Mat4 m = Mat4Translate(Mat4(), {c.x, c.y, 0.0f});
    m = Mat4Rotate(m, static_cast<float>(Radians(MirrorAngle(degrees))), {0.0f, 0.0f, 1.0f});
    return Mat4Translate(m, {-c.x, -c.y, 0.0f});
}

FloatPoint TransformPoint(const Mat4& m, float x, float y) {
    const Vec4 r = Mat4MulVec4(m, {x, y, 0.0f, 1.0f});
    return {r[0], r[1]};
}

FloatPoint RotatePointAbout(const FloatPoint& c, const FloatPoint& p, float degrees) {
    if (std::fabs(degrees) < 2e-6f) return p;
    return TransformPoint(RotationAbout(c, degrees), p.x, p.y);
}

float ProjectOnto(const FloatPoint& p, const FloatPoint& a, const FloatPoint& b) {
    const double ux = p.x - a.x, uy = p.y - a.y, wx = b.x - a.x, wy = b.y - a.y;
    const double lu = std::hypot(ux, uy), lw = std::hypot(wx, wy);
    // Guards the division by lw and also returns 0 for p on a. Otherwise the length may exceed
    // that of a to b, or be negative behind a: p (3, 4), a (0, 0), b (2, 0) gives 6 / 2 = 3.
    if (lu * lw < 2e-6) return 0.0f;
    return static_cast<float>((ux * wx + uy * wy) / lw);
}

bool HitHandle(const FloatPoint& handle, const FloatPoint& p, float canvasWidth, float canvasHeight,
               float r) {
    const float side = std::max(std::min(canvasWidth, canvasHeight), 500.0f);
    return FloatPointDistance(handle, p) < std::floor(8.0f * r) / side;
}

std::pair<FloatPoint, FloatPoint> ClipLineToCanvas(const FloatPoint& p, float degrees, float aspect) {
    const double t = Radians(MirrorAngle(degrees));
    const double dx = std::cos(t), dy = std::sin(t);
    FloatPoint ends[2] = {{0, 0}, {0, 0}};
    int found = 0;
    auto add = [&](double x, double y) {
        if (found < 2) ends[found++] = {static_cast<float>(x), static_cast<float>(y)};
    };
    constexpr double kEps = 1e-6;
    // The sides across x (x = 0 and x = aspect), then the two along x (y = 0 and y = 1).
    if (std::fabs(dx) > 1e-9) {
        for (double side : {0.0, static_cast<double>(aspect)}) {
            const double y = p.y + (side - p.x) / dx * dy;
            if (y >= -kEps && y <= 1.0 + kEps) add(side, y);
        }
    }
    // At 0 degrees the sine of a full turn leaves a tiny rounding residue instead of 0, so the
    // test needs a tolerance before dividing by dy.
    if (std::fabs(dy) > 1e-9) {
        for (double side : {0.0, 1.0}) {
            const double x = p.x + (side - p.y) / dy * dx;
            if (x >= -kEps && x <= aspect + kEps) add(x, side);
        }
    }
    return {ends[0], ends[1]};
}
