#pragma once
// One drawing command of a glyph outline, in pixels. The concrete commands (a closed family that
// readers dispatch on by `type`) carry up to three points; the bad-glyph command carries none and
// stands for a glyph that could not be loaded, for which nothing is drawn.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "src/base/text/AffineMatrix.h"

namespace brevanti {

struct PointF {
    float x = 0;
    float y = 0;
    bool operator==(const PointF&) const = default;
};

class Command {
public:
    enum Type : int32_t { BadChar = 1, MoveTo = 2, LineTo = 3, ConicTo = 4, CubicTo = 5 };

    explicit Command(int32_t type = 0) : type(type) {}
    virtual ~Command() = default;
    // x + dx, height - (y + dy) for every point.
    virtual void Reframe(float dx, float dy, float height);
    virtual void MirrorY();
    virtual void Offset(float dx, float dy);
    virtual void Transform(const AffineMatrix& matrix);
    // A new, independent command of the same class; null for the base.
    virtual std::unique_ptr<Command> Clone() const;

    int32_t type;
};

// Commands with points: the point operations are shared by all of them.
class CmdWithPoints : public Command {
public:
    CmdWithPoints(int32_t type, int count) : Command(type), count(count) {}
    void Reframe(float dx, float dy, float height) override;
    void MirrorY() override;
    void Offset(float dx, float dy) override;
    void Transform(const AffineMatrix& matrix) override;

    std::array<PointF, 3> points{};
    int count;
};

class CmdBadChar : public Command {
public:
    CmdBadChar() : Command(BadChar) {}
    std::unique_ptr<Command> Clone() const override { return std::make_unique<CmdBadChar>(); }
};

class CmdMoveTo : public CmdWithPoints {
public:
    explicit CmdMoveTo(PointF to) : CmdWithPoints(MoveTo, 1) { points[0] = to; }
    std::unique_ptr<Command> Clone() const override { return std::make_unique<CmdMoveTo>(points[0]); }
};

class CmdLineTo : public CmdWithPoints {
public:
    explicit CmdLineTo(PointF to) : CmdWithPoints(LineTo, 1) { points[0] = to; }
    std::unique_ptr<Command> Clone() const override { return std::make_unique<CmdLineTo>(points[0]); }
};

class CmdConicTo : public CmdWithPoints {
public:
    CmdConicTo(PointF control, PointF to) : CmdWithPoints(ConicTo, 2) { points = {control, to, {}}; }
    std::unique_ptr<Command> Clone() const override {
        return std::make_unique<CmdConicTo>(points[0], points[1]);
    }
};

class CmdCubicTo : public CmdWithPoints {
public:
    CmdCubicTo(PointF control1, PointF control2, PointF to) : CmdWithPoints(CubicTo, 3) {
        points = {control1, control2, to};
    }
    std::unique_ptr<Command> Clone() const override {
        return std::make_unique<CmdCubicTo>(points[0], points[1], points[2]);
    }
};

using CommandList = std::vector<std::unique_ptr<Command>>;

}  // namespace brevanti
