/*
 * Places a turned rectangle on a canvas and computes its handle points and hit test in canvas
 * fractions. Set stores the geometry, PivotPoint derives the rectangle's middle from it, and
 * ComputeAnchor turns each handle about that middle. Anchor, and through it OppositeAnchor and
 * GetHandles, uses the stored geometry, while AnchorFrom takes the caller's. Contains works the
 * other way and turns the tested point back. Stored angles are in degrees and are converted to
 * radians on use.
 */
#include "src/foundation/utils/Rect2D.h"

#include "src/foundation/utils/Geometry.h"

Rect2D::Rect2D(int anchorHandles, int rotationHandleMode)
    : anchorHandles(anchorHandles), rotationHandleMode(rotationHandleMode) {}

// Offsets and angle restart at zero, which puts the pivot on the centre. Handle options and map
// functions are left as they are.
void Rect2D::Set(const PairF& centre, const PairF& size, const ValueKey& rotation,
                 const CanvasInfo& newCanvas) {
    geometry.centreX = centre.x;
    geometry.centreY = centre.y;
    geometry.angle = 0.0;
    geometry.offsetX = 0.0;
    geometry.offsetY = 0.0;
    geometry.rotation = rotation;
    geometry.sizeW = size.x;
    geometry.sizeH = size.y;
    canvas.width = newCanvas.width;
    canvas.height = newCanvas.height;
    canvas.scale = newCanvas.scale;
    canvas.aspectRatio = newCanvas.aspectRatio;
}

Rect2DInfo Rect2D::GetInfo() const {
    Rect2DInfo info;  // fresh keys: default tolerance
    info.centreX = geometry.centreX;
    info.centreY = geometry.centreY;
    info.angle = geometry.angle;
    info.offsetX = geometry.offsetX;
    info.offsetY = geometry.offsetY;
    info.rotation = geometry.rotation;
    info.sizeW = geometry.sizeW;
    info.sizeH = geometry.sizeH;
    return info;
}

// `angle` swings the offset about the anchor; `rotation` is separate and turns the rectangle about
// the point returned here.
PairF Rect2D::PivotPoint() const {
    const PairF anchor(geometry.centreX, geometry.centreY);
    const PairF moved = anchor + PairF(geometry.offsetX, geometry.offsetY);
    return RotatePoint(anchor, moved, DegreesToRadians(geometry.angle), PairF(canvas.width, canvas.height));
}

// `p` is the anchor, `m` the middle and `rotation` is in radians. A handle that does not apply
// comes back as a default RectPoint.
RectPoint Rect2D::ComputeAnchor(const PairF& p, const PairF& m, const PairF& size, const ValueKey& rotation,
                                int type) const {
    if (!canvas.IsUsable()) return RectPoint();
    const ValueKey e = canvas.AspectRatio();
    auto turn = [&](const PairF& point) { return RotatePointByRatio(m, point, rotation, e); };
    const ValueKey hw = size.x / 2.0;
    const ValueKey hh = size.y / 2.0;
    // Unrotated, with m = (0.5, 0.5) and size (0.4, 0.2), type 6 is (0.7, 0.6) and type 5 is (0.3,
    // 0.4). A negative size swaps the sides.
    switch (type) {
        case 0:
            return RectPoint(type, turn(m + PairF(0.0, hh)));
        case 1:
            return RectPoint(type, turn(m + PairF(0.0, -hh)));
        case 2:
            return RectPoint(type, turn(m + PairF(-hw, 0.0)));
        case 3:
            return RectPoint(type, turn(m + PairF(hw, 0.0)));
        case 4:
            return RectPoint(type, turn(m + PairF(-hw, hh)));
        case 5:
            return RectPoint(type, turn(m + PairF(-hw, -hh)));
        case 6:
            return RectPoint(type, turn(m + PairF(hw, hh)));
        case 7:
            return RectPoint(type, turn(m + PairF(hw, -hh)));
        case 8:
            return anchorHandles != 0 ? RectPoint(type, p) : RectPoint();
        case 9:
            return RectPoint(type, m);
        case 10: {
            if (anchorHandles == 0) return RectPoint();
            const ValueKey theta = VectorAngleByRatio(p, m, e);
            // Multiplying x by e measures both axes in canvas heights, so the step is equally long
            // in every direction; dividing by e afterwards restores the fraction.
            const PairF point = PointAtAngle(PairF(p.x * e, p.y), theta, canvas.ScaleByHeight(50.0));
            return RectPoint(type, PairF(point.x / e, point.y));
        }
        case 11: {
            if (rotationHandleMode == 2) return RectPoint();
            // The step follows the sign of h, so a mirrored rectangle keeps the handle outside.
            const ValueKey v = canvas.ScaleByHeight(ValueKey(size.y.Sign() * 40.0));
            // With m.y = 0.5 and v = 0.05, a height of 0.2 gives y = 0.35 before the turn; a
            // height of -0.2 makes v -0.05 and gives 0.65.
            const PairF outside = turn(PairF(m.x, m.y - hh - v));
            if (rotationHandleMode == 1 && (mapFunction || mapCallback)) {
                // The mapped point serves only the range test; the handle returned is always the
                // unmapped one. mapFunction wins when both are set.
                const PairF mapped = mapFunction ? mapFunction(outside) : mapCallback(outside);
                if (mapped.x < ValueKey(0.0) || mapped.x > ValueKey(1.0) || mapped.y < ValueKey(0.0) ||
                    mapped.y > ValueKey(1.0)) {
                    // Flipping the sign of v puts the handle across the same edge, at 0.45 instead
                    // of 0.35 in the example above.
                    return RectPoint(type, turn(PairF(m.x, m.y - hh + v)));
                }
            }
            return RectPoint(type, outside);
        }
        default:
            return RectPoint();
    }
}

RectPoint Rect2D::Anchor(int type) const {
    return ComputeAnchor(PairF(geometry.centreX, geometry.centreY), PivotPoint(),
                         PairF(geometry.sizeW, geometry.sizeH), DegreesToRadians(geometry.rotation), type);
}

// The middle doubles as the anchor, so type 8 returns it too. The rotation is passed on
// unconverted and must be in radians, unlike the stored one.
RectPoint Rect2D::AnchorFrom(const PairF& middle, const PairF& size, const ValueKey& rotation,
                             int type) const {
    return ComputeAnchor(middle, middle, size, rotation, type);
}

RectPoint Rect2D::OppositeAnchor(int type) const {
    // Each entry is the type with its offsets negated: 4 at (-hw, hh) pairs with 7 at (hw, -hh).
    static constexpr int kOpposite[8] = {1, 0, 3, 2, 7, 6, 5, 4};
    if (type < 0 || type > 7) return RectPoint();
    return Anchor(kOpposite[type]);
}

std::vector<RectPoint> Rect2D::GetHandles(bool mirrorX, bool mirrorY) const {
    // Mirroring swaps types so that each slot keeps its visible place: the first corner is 5, or 7
    // with mirrorX, 4 with mirrorY and 6 with both. Callers that go by position depend on this
    // order, corners before edges.
    static constexpr int kCorners[2][2][4] = {{{5, 4, 7, 6}, {4, 5, 6, 7}}, {{7, 6, 5, 4}, {6, 7, 4, 5}}};
    static constexpr int kEdges[2][2][4] = {{{2, 3, 1, 0}, {2, 3, 0, 1}}, {{3, 2, 1, 0}, {3, 2, 0, 1}}};
    std::vector<RectPoint> handles;
    if (options.corners) {
        for (int type : kCorners[mirrorX][mirrorY]) handles.push_back(Anchor(type));
    }
    if (options.edges) {
        for (int type : kEdges[mirrorX][mirrorY]) handles.push_back(Anchor(type));
    }
    return handles;
}

bool Rect2D::Contains(const PairF& point) const {
    if (!canvas.IsUsable()) return false;
    const PairF m = PivotPoint();
    // Turning the point back by the rotation allows a plain comparison with unrotated sides.
    const PairF p = RotatePointByRatio(m, point, -DegreesToRadians(geometry.rotation), canvas.AspectRatio());
    // Without Abs a mirrored rectangle would have its bounds reversed and contain nothing.
    const ValueKey hw = (geometry.sizeW / 2.0).Abs();
    const ValueKey hh = (geometry.sizeH / 2.0).Abs();
    // The comparisons are strict, so a point on an edge is outside.
    return m.x - hw < p.x && p.x < m.x + hw && m.y - hh < p.y && p.y < m.y + hh;
}
