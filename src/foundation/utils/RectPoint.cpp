/*
 * Decides whether a point is on a handle and which cursor that handle shows. Both methods choose
 * by the handle type and give up early on an unusable canvas, one with false, the other with a
 * default shape. Neither changes the handle.
 */
#include "src/foundation/utils/RectPoint.h"

#include <cmath>

#include "src/foundation/utils/Geometry.h"

// Works in canvas pixels, because turning a point given in fractions would skew it on a canvas
// that is not square. A kind switched off in the options never hits, nor does type 12.
bool RectPoint::HitTest(const CanvasInfo& canvas, const ValueKey& angle, const PairF& point,
                        const HandleOptions& options) const {
    if (!canvas.IsUsable()) return false;
    double bx = 0, by = 0;
    if (type == 0 || type == 1) {
        if (!options.edges) return false;
        // The 8 is the box's depth across the edge before scaling: at scale 2 it is 16 pixels, so
        // a hit lies less than 8 from the handle.
        bx = options.edgeSize, by = 8;
    } else if (type == 2 || type == 3) {
        if (!options.edges) return false;
        bx = 8, by = options.edgeSize;
    } else if (IsCorner()) {
        if (!options.corners) return false;
        bx = by = options.cornerSize;
    } else if (type == 8) {
        if (!options.anchor) return false;
        bx = by = options.anchorSize;
    } else if (type == 9) {
        if (!options.middle) return false;
        bx = by = options.middleSize;
    } else if (type == 10) {
        if (!options.anchorRotate) return false;
        bx = by = options.anchorRotateSize;
    } else if (type == 11) {
        if (!options.rotate) return false;
        bx = by = options.rotateSize;
    } else {
        return false;
    }
    bx *= canvas.scale.value;
    by *= canvas.scale.value;
    const PairF handle(position.x * canvas.width, position.y * canvas.height);
    const PairF pixel(point.x * canvas.width, point.y * canvas.height);
    // Turning the point back about the handle lets the turned box be tested as an upright one.
    const PairF turned = RotatePoint(handle, pixel, -angle, PairF(1, 1));
    return std::fabs(turned.x.value - handle.x.value) < bx / 2 &&
           std::fabs(turned.y.value - handle.y.value) < by / 2;
}

MouseShape RectPoint::MouseShapeFor(const CanvasInfo& canvas, const PairF& middle, bool pressed,
                                    const ValueKey& angleOffset, const PairF& flip) const {
    MouseShape result;
    if (!canvas.IsUsable()) return result;
    switch (type) {
        case 8:
            result.shape = pressed ? 12 : 11;
            return result;
        case 9:
            result.shape = 15;
            return result;
        case 10:
            result.shape = 13;
            return result;
        case 11:
            result.shape = 14;
            return result;
        default:
            break;
    }
    // Scaling x by the aspect ratio puts both axes in one unit, so the angle matches what is seen.
    const ValueKey e = canvas.AspectRatio();
    const PairF centre(middle.x * e, middle.y);
    PairF handle(position.x * e, position.y);
    if (flip.x < ValueKey(0.0)) handle.x = 2.0 * centre.x - handle.x;
    if (flip.y < ValueKey(0.0)) handle.y = 2.0 * centre.y - handle.y;
    ValueKey angle = RadiansToDegrees(VectorAngle(centre, handle, PairF(1, 1)) + angleOffset);
    // Bounded steps instead of open loops: a non-finite offset must not spin forever.
    if (std::isfinite(angle.value)) angle = std::fmod(angle.value, 360.0);
    if (angle < ValueKey(0.0)) angle += ValueKey(360.0);
    // Opposite handles share a resize cursor, so directions half a turn apart are folded together:
    // 225 becomes 45 and gives shape 5.
    if (angle > ValueKey(180.0)) {
        angle -= ValueKey(180.0);
    } else if (angle < ValueKey(0.0)) {
        angle += ValueKey(180.0);
    }
    if (angle < ValueKey(10.0) || angle > ValueKey(170.0)) {
        result.shape = 4;
    } else if (angle > ValueKey(79.9) && angle < ValueKey(100.0)) {
        result.shape = 3;
    } else if (angle < ValueKey(90.0)) {
        result.shape = 5;
    } else {
        result.shape = 6;
    }
    return result;
}
