/*
 * Both modes share one camera, an eye at z = 1 facing the plane z = 0, and differ in projection
 * and model matrix. Without fill the model chains translate, rotate and scale; with fill it chains
 * the reverse, rotate, scale and translate, with negated or reciprocal values.
 */
#include "src/foundation/utils/MvpMatrices.h"

#include <cmath>

Mat4 MvpMatrices::GetTransform() const {
    return Mat4Multiply(Mat4Multiply(projection, view), model);
}

MvpMatrices ComputeMvp(const CanvasInfo& canvas, const PairF& position, const PairF& size,
                       const ValueKey& angle, bool fill) {
    MvpMatrices result;
    const ValueKey zero(0.0);
    // Abs lets negative, mirrored sizes through; only sizes at zero are refused, because the fill
    // branch divides by sy.
    if (canvas.width < 1 || canvas.height < 1 || canvas.scale <= zero || size.x.Abs() <= zero ||
        size.y.Abs() <= zero) {
        result.valid = false;
        return result;
    }
    const double e = canvas.AspectRatio().value;
    // A quarter turn as a float: the plane z = 0, one unit before the eye, spans -1..1 in y.
    constexpr float kQuarterTurn = 1.5707964f;
    result.view = LookAt({0, 0, 1}, {0, 0, 0}, {0, 1, 0});
    const double px = position.x.value, py = position.y.value;
    const double sx = size.x.value, sy = size.y.value;
    if (!fill) {
        result.projection = Perspective(kQuarterTurn, static_cast<float>(e), 1.0f, 100.0f);
        // The plane z = 0 shows -e..e in x, so with e = 2 a px of 0.75 lands at x = 1.
        Mat4 model = Mat4Translate(Mat4(), {float(2.0 * e * (px - 0.5)), float(2.0 * (py - 0.5)), 0.0f});
        model = Mat4Rotate(model, angle.ToFloat(), {0, 0, 1});
        result.model = Mat4Scale(model, {float(sx * e), float(sy), 1.0f});
    } else {
        // The aspect must be positive, so abs drops the signs here and the model's x scale carries
        // the sign of size.x.
        result.projection =
            Perspective(kQuarterTurn, static_cast<float>(std::abs(e * sx / sy)), 1.0f, 100.0f);
        Mat4 model = Mat4Rotate(Mat4(), -angle.ToFloat(), {0, 0, 1});
        model = Mat4Scale(model, {float(e * size.x.Sign() / sy), float(1.0 / sy), 1.0f});
        result.model = Mat4Translate(model, {float(1.0 - 2.0 * px), float(1.0 - 2.0 * py), 0.0f});
    }
    return result;
}
