/*
 * Moves, flips and maps the points of outline commands in place. The base versions do nothing, so
 * a caller can run an operation over a whole command list, including commands without points, and
 * CmdWithPoints applies it to its first `count` points.
 */
#include "src/base/text/Command.h"

#include <cmath>

namespace brevanti {

AffineMatrix AffineMatrix::Rotation(double radians) {
    AffineMatrix m;
    m.a = static_cast<float>(std::cos(radians));
    m.b = static_cast<float>(std::sin(radians));
    // A quarter turn gives about a = 0, b = 1, c = -1, d = 0.
    m.c = -m.b;
    m.d = m.a;
    return m;
}

void Command::Reframe(float, float, float) {}
void Command::MirrorY() {}
void Command::Offset(float, float) {}
void Command::Transform(const AffineMatrix&) {}

std::unique_ptr<Command> Command::Clone() const {
    return nullptr;
}

void CmdWithPoints::Reframe(float dx, float dy, float height) {
    for (int i = 0; i < count; ++i) {
        points[i].x += dx;
        // Shifts first, then flips: y = 3, dy = 2 and height = 20 give 15.
        points[i].y = height - (points[i].y + dy);
    }
}

void CmdWithPoints::MirrorY() {
    for (int i = 0; i < count; ++i) points[i].y = -points[i].y;
}

void CmdWithPoints::Offset(float dx, float dy) {
    for (int i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
}

void CmdWithPoints::Transform(const AffineMatrix& matrix) {
    for (int i = 0; i < count; ++i) matrix.Map(points[i].x, points[i].y);
}

}  // namespace brevanti
