/*
 * Does the renderers' matrix arithmetic on values: arguments are only read and each result is a
 * new object, so a matrix may be assigned from a call that takes it. Mat4Rotate builds a rotation
 * and multiplies it on, while Mat4Translate and Mat4Scale write just the columns such a product
 * would change. LookAt and Perspective start from a fresh matrix.
 */
#include "src/foundation/utils/Mat4.h"

#include <cmath>

namespace {

Vec3 Subtract(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float Dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Needs a vector of non-zero length; a zero vector gives 0/0, so NaN in each component.
Vec3 Normalise(const Vec3& v) {
    const float length = std::sqrt(Dot(v, v));
    return {v[0] / length, v[1] / length, v[2] / length};
}

}  // namespace

// With column vectors the product applies b first, then a.
Mat4 Mat4Multiply(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a(row, k) * b(k, column);
            r(row, column) = sum;
        }
    }
    return r;
}

// v is a column vector: v[3] = 1 picks up the translation in column 3, and v[3] = 0 leaves it out,
// as directions need.
Vec4 Mat4MulVec4(const Mat4& m, const Vec4& v) {
    Vec4 r{};
    for (int row = 0; row < 4; ++row) {
        r[row] = m(row, 0) * v[0] + m(row, 1) * v[1] + m(row, 2) * v[2] + m(row, 3) * v[3];
    }
    return r;
}

// Works on flat indices; the layout does not matter, since the inverse of a transpose is the
// transpose of the inverse. `inv` first collects the signed cofactors, already transposed, and is
// divided at the end.
Mat4 Mat4Inverse(const Mat4& matrix) {
    const auto& m = matrix.m;
    std::array<float, 16> inv{};
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Row 0 of the adjugate times column 0 of the matrix is the determinant, so no further minors
    // are needed. For twice the identity in all four diagonal places, inv[0] is 8 and det 16,
    // giving 0.5.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    Mat4 result;
    for (int i = 0; i < 16; ++i) result.m[i] = inv[i] / det;
    return result;
}

// Fills the upper 3x3 part by the axis-angle formula and leaves the rest as identity. About z by
// pi/2, c is about 0 and s is 1, so r(1, 0) = 1 and r(0, 1) = -1: x turns to y. The axis must not
// be zero.
Mat4 Mat4Rotate(const Mat4& m, float angle, const Vec3& axis) {
    const Vec3 a = Normalise(axis);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    Mat4 r;
    r(0, 0) = a[0] * a[0] * t + c;
    r(0, 1) = a[0] * a[1] * t - a[2] * s;
    r(0, 2) = a[0] * a[2] * t + a[1] * s;
    r(1, 0) = a[1] * a[0] * t + a[2] * s;
    r(1, 1) = a[1] * a[1] * t + c;
    r(1, 2) = a[1] * a[2] * t - a[0] * s;
    r(2, 0) = a[0] * a[2] * t - a[1] * s;
    r(2, 1) = a[1] * a[2] * t + a[0] * s;
    r(2, 2) = a[2] * a[2] * t + c;
    return Mat4Multiply(m, r);
}

// The new last column is m times (v, 1), so the shift runs along m's own axes: if m scales by 2, v
// = (3,0,0) moves by 6. Row 3 is included so that projective matrices work too.
Mat4 Mat4Translate(const Mat4& m, const Vec3& v) {
    Mat4 r = m;
    for (int row = 0; row < 4; ++row) {
        r(row, 3) = m(row, 0) * v[0] + m(row, 1) * v[1] + m(row, 2) * v[2] + m(row, 3);
    }
    return r;
}

Mat4 Mat4Scale(const Mat4& m, const Vec3& v) {
    Mat4 r = m;
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 4; ++row) r(row, column) *= v[column];
    }
    return r;
}

// `up` need not be perpendicular to the view, only not parallel to it, as u is recomputed. u needs
// no normalising because s and f are perpendicular unit vectors. From eye (0,0,5) towards the
// origin, f is (0,0,-1) and r(2, 3) is -5, so the origin lands 5 in front, on negative z.
Mat4 LookAt(const Vec3& eye, const Vec3& centre, const Vec3& up) {
    const Vec3 f = Normalise(Subtract(centre, eye));
    const Vec3 s = Normalise(Cross(f, up));
    const Vec3 u = Cross(s, f);
    Mat4 r;
    for (int i = 0; i < 3; ++i) {
        r(0, i) = s[i];
        r(1, i) = u[i];
        r(2, i) = -f[i];
    }
    r(0, 3) = -Dot(s, eye);
    r(1, 3) = -Dot(u, eye);
    r(2, 3) = Dot(f, eye);
    return r;
}

Mat4 Perspective(float fovy, float aspect, float zNear, float zFar) {
    const float t = std::tan(fovy / 2.0f);
    Mat4 r;
    // The identity's 1 at (3, 3) must go, because w has to be -z alone for the perspective divide.
    r.m.fill(0.0f);
    r(0, 0) = 1.0f / (aspect * t);
    r(1, 1) = 1.0f / t;
    // With zNear 1 and zFar 3 the entries are -2 and -3: z = -1 gives -1/1 = -1, and z = -3 gives
    // 3/3 = 1. The planes must differ.
    r(2, 2) = -(zFar + zNear) / (zFar - zNear);
    r(3, 2) = -1.0f;
    r(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    return r;
}
