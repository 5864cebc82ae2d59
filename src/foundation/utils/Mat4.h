#pragma once
// A 4x4 float matrix in OpenGL's column-major layout (element of row r, column c at 4c + r), and the
// small matrix kit of the renderers. A new matrix is the identity; transformations are appended by
// multiplying on the right, as with the fixed-function GL matrices.

#include <array>

using Vec3 = std::array<float, 3>;
using Vec4 = std::array<float, 4>;

struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& operator()(int row, int column) { return m[column * 4 + row]; }
    float operator()(int row, int column) const { return m[column * 4 + row]; }
    const float* data() const { return m.data(); }
};

Mat4 Mat4Multiply(const Mat4& a, const Mat4& b);
Vec4 Mat4MulVec4(const Mat4& m, const Vec4& v);
// Adjugate over determinant; a singular matrix is not detected and yields non-finite entries.
Mat4 Mat4Inverse(const Mat4& m);
// m x R, R the rotation by angle (radians) about the normalised axis (glRotate's matrix).
Mat4 Mat4Rotate(const Mat4& m, float angle, const Vec3& axis);
// m x T(v).
Mat4 Mat4Translate(const Mat4& m, const Vec3& v);
// m x S(v): each of the first three columns multiplied by its factor.
Mat4 Mat4Scale(const Mat4& m, const Vec3& v);
// The right-handed view matrix of gluLookAt.
Mat4 LookAt(const Vec3& eye, const Vec3& centre, const Vec3& up);
// gluPerspective with fovy in radians and clip depth -1..1.
Mat4 Perspective(float fovy, float aspect, float zNear, float zFar);
