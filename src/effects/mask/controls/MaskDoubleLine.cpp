/*
 * Edits a mask made of the band between two parallel lines: moving it, turning it, or dragging
 * either line. Only the shape is kept between calls; the handles are derived from it whenever they
 * are needed, apart from the set that Press freezes in mPress as the reference for the whole drag.
 * Drag and Release pass the pointer through Snap into ApplyDrag, which recomputes the shape and
 * writes it to the mask. Dragging one line holds the other in place, so the centre moves along
 * with the width.
 */
#include "src/effects/mask/controls/MaskDoubleLine.h"

#include <cmath>

#include "src/effects/mask/controls/GLMaskCtrl.h"
#include "src/effects/controls/GuideSnapping.h"
#include "src/effects/mask/controls/MaskGeometry.h"
#include "src/effects/mask/MaskChildEffect.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

}  // namespace

// Setting 0 is the position, 1 the band width as a fraction of the canvas width, 2 the angle in
// degrees. The width is used as stored, without the factor of 100 that the circle applies.
MaskShape MaskDoubleLine::ReadShape(const std::shared_ptr<MaskChildEffect>& mask, const TimeKey& time) {
    MaskShape shape;
    if (!mask) return shape;
    const FloatPoint c = ReadPos(mask, 0, time);
    shape.x = c.x;
    shape.y = c.y;
    shape.w = ReadFloat(mask, 1, time, 0.0f);
    shape.angle = ReadFloat(mask, 2, time, 0.0f);
    return shape;
}

MaskDoubleLine::Handles MaskDoubleLine::ComputeHandles(const MaskShape& s) {
    const float a = mOwner->GetAspect();
    const PairF pixels = mOwner->GetCanvasPixelSize();
    // The rotate handle sits this far beyond the left line, which keeps the two grips apart even
    // when the band is narrow.
    const float o =
        RotateHandleOffset(static_cast<float>(pixels.x.value), static_cast<float>(pixels.y.value));
    const FloatPoint C{a * s.x, s.y};
    const float g = a * s.w / 2;
    // The points are laid out level and then turned about the centre together. With aspect 2, x
    // 0.5, width 0.5 and angle 0, the centre is at x 1, the left line at 0.5, the right at 1.5 and
    // the rotate handle at 0.5 minus the offset.
    return {RotatePointAbout(C, {C.x - g - o, C.y}, s.angle), RotatePointAbout(C, {C.x - g, C.y}, s.angle),
            RotatePointAbout(C, {C.x + g, C.y}, s.angle), C};
}

void MaskDoubleLine::Refresh() {
    mShape = ReadShape(mOwner->GetActiveMask(), mOwner->GetMaskEditTime());
}

const std::vector<MaskHint>& MaskDoubleLine::HintsFor(int code) {
    // Indexed directly by hit code; code 4 does not occur for this shape and holds an empty list.
    static const std::vector<MaskHint> lists[6] = {
        {}, OneHint("Move"),          OneHint("Rotate with rotation"), OneHint("Move Right Side"),
        {}, OneHint("Move Left Side")};
    return (code >= 1 && code <= 5) ? lists[code] : lists[0];
}

int MaskDoubleLine::Hit(const MaskShape& s, const FloatPoint& q) {
    const Handles h = ComputeHandles(s);
    const PairF canvas = mOwner->GetCanvasSize();
    const float cw = static_cast<float>(canvas.x.value), ch = static_cast<float>(canvas.y.value);
    const float z = static_cast<float>(mOwner->GetZoom().value);
    // The grips are tested before the band they lie on. When the band is so narrow that both line
    // handles overlap, the left one wins.
    if (HitHandle(h.h0, q, cw, ch, z)) return 2;
    if (HitHandle(h.left, q, cw, ch, z)) return 5;
    if (HitHandle(h.right, q, cw, ch, z)) return 3;
    // Turning the pointer back by the band's angle reduces the test to a horizontal distance. The
    // y is ignored, so the band counts as endless along its lines; a pointer exactly on an edge is
    // inside.
    const FloatPoint back = RotatePointAbout(h.centre, q, MirrorAngle(s.angle));
    return std::fabs(back.x - h.centre.x) <= mOwner->GetAspect() * s.w / 2 ? 1 : 0;
}

int MaskDoubleLine::HitTest(const FloatPoint& q) {
    Refresh();
    return Hit(mShape, q);
}

// Takes the other mask's shape by value, so mShape keeps describing the active mask.
int MaskDoubleLine::HitForSelection(const FloatPoint& q, const std::shared_ptr<MaskChildEffect>& child,
                                    const TimeKey& time) {
    return Hit(ReadShape(child, time), q);
}

// A rotation, code 2, matches no branch, leaves the hits empty and gets its pointer back
// unchanged.
FloatPoint MaskDoubleLine::Snap(int code, FloatPoint q, bool display) {
    const std::vector<FloatPoint> guides = BuildSnapGuides();
    const FloatPoint P = mOwner->GetPressMaskPoint();
    FloatPoint offset;
    std::vector<int> hits;
    if (code == 1) {
        // A move snaps by the centre alone, at the place where the pointer's travel would put it.
        hits = SnapPointToGuides(guides, {q.x - P.x + mPress.centre.x, q.y - P.y + mPress.centre.y},
                                 SnapThreshold(), offset);
    } else if (code == 5) {
        // The dragged line's handle comes first and the fixed one second; code 3 swaps them.
        hits = SnapAlongLineToGuides(guides, q, mPress.left, mPress.right, SnapThreshold(), offset);
    } else if (code == 3) {
        hits = SnapAlongLineToGuides(guides, q, mPress.right, mPress.left, SnapThreshold(), offset);
    }
    if (hits.empty()) return q;
    if (display) AddGuideSegments(guides, hits);
    return {q.x - offset.x, q.y - offset.y};
}

void MaskDoubleLine::ApplyDrag(int code, const FloatPoint& q) {
    const MaskShape before = mShape;
    const FloatPoint P = mOwner->GetPressMaskPoint();
    const float a = mOwner->GetAspect();
    const double theta = MirrorAngle(mShape.angle) * kDeg;
    // Unit vector across the band, from the left handle to the right one.
    const FloatPoint dir{static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta))};
    if (code == 1) {
        mShape.x = (q.x - P.x + mPress.centre.x) / a;
        mShape.y = q.y - P.y + mPress.centre.y;
    } else if (code == 2) {
        // The pointer's travel is added to the pressed rotate handle, so taking the handle off its
        // middle does not make the angle jump. The current angle is passed along as the reference
        // for unwrapping the new one.
        const FloatPoint C{a * mShape.x, mShape.y};
        mShape.angle =
            UnwrapAngle(mShape.angle, AngleOfPoint({q.x - P.x + mPress.h0.x, q.y - P.y + mPress.h0.y}, C));
    } else if (code == 5) {
        const FloatPoint R0 = mPress.right;
        // The signed distance from the fixed right line towards the left, held within one and a
        // half canvas widths. At aspect 2 and angle 0, with the right line at 1.5 and the pointer
        // at 0.3, d is 1.2: the width becomes 0.6 and x (1.5 - 0.6) / 2 = 0.45.
        const float d = ClampBetween(ProjectOnto(q, R0, {R0.x - dir.x, R0.y - dir.y}), -1.5f * a, 1.5f * a);
        mShape.w = std::fabs(d) / a;
        mShape.x = (R0.x - dir.x * d / 2) / a;
        mShape.y = R0.y - dir.y * d / 2;
    } else if (code == 3) {
        const FloatPoint L0 = mPress.left;
        // A negative distance means the dragged line has crossed the fixed one. With the left line
        // at 0.5 and the pointer at 0.1, d is -0.4: the width is 0.2 by its absolute value, and
        // the signed half puts the centre at 0.3, so x is 0.15.
        const float d = ClampBetween(ProjectOnto(q, L0, {L0.x + dir.x, L0.y + dir.y}), -1.5f * a, 1.5f * a);
        mShape.w = std::fabs(d) / a;
        mShape.x = (L0.x + dir.x * d / 2) / a;
        mShape.y = L0.y + dir.y * d / 2;
    }
    // One value that is not finite discards the whole step, so the settings never receive a
    // half-updated shape.
    if (!std::isfinite(mShape.x) || !std::isfinite(mShape.y) || !std::isfinite(mShape.w) ||
        !std::isfinite(mShape.angle))
        mShape = before;
    const std::shared_ptr<MaskChildEffect> mask = mOwner->GetActiveMask();
    const TimeKey time = mOwner->GetMaskEditTime();
    // All three settings are written whatever the code, so even a plain move sets width and angle
    // at the edit time.
    WritePos(mask, 0, time, mShape.x, mShape.y);
    WriteFloat(mask, 1, time, mShape.w);
    WriteFloat(mask, 2, time, mShape.angle);
    mOwner->RequestRepaint();
}

bool MaskDoubleLine::Press(PairF point, int, int, MouseShape&) {
    const FloatPoint q = mOwner->ToMaskSpace(point);
    // Frozen before ApplyDrag changes mShape. The shape is the one loaded by the last Refresh,
    // which the hit test performs.
    mPress = ComputeHandles(mShape);
    mOwner->BeginMaskEdit("mask_double_line");
    ApplyDrag(mOwner->GetHitCode(), q);
    mGuideSegments.clear();
    return true;
}

bool MaskDoubleLine::Drag(PairF point, int, int, MouseShape&) {
    const int code = mOwner->GetHitCode();
    mGuideSegments.clear();
    ApplyDrag(code, Snap(code, mOwner->ToMaskSpace(point), true));
    return true;
}

bool MaskDoubleLine::Release(PairF point, int, int, MouseShape&) {
    const int code = mOwner->GetHitCode();
    mGuideSegments.clear();
    // Snapped as in Drag so the released shape equals the one shown, but without adding guide
    // lines.
    ApplyDrag(code, Snap(code, mOwner->ToMaskSpace(point), false));
    mGuideSegments.clear();
    EndEditAt(point);
    return true;
}

void MaskDoubleLine::Paint() {
    // While pressed, mShape already holds the result of the last drag step.
    if (!mOwner->IsPressed()) Refresh();
    const float a = mOwner->GetAspect();
    const float zoom = static_cast<float>(mOwner->GetZoom().value);
    DrawCanvasOutline(a);
    const Handles h = ComputeHandles(mShape);
    // The band's lines stand across its width, where the hit test puts its edges.
    const auto [l1, l2] = ClipLineToCanvas(h.left, mShape.angle - 90.0f, a);
    const auto [r1, r2] = ClipLineToCanvas(h.right, mShape.angle - 90.0f, a);
    // Clipping is done in mask space, where the canvas is aspect wide and 1 high; only the
    // finished points are converted for drawing.
    const FloatPoint h0 = WidgetPoint(h.h0), left = WidgetPoint(h.left), right = WidgetPoint(h.right);
    const FloatPoint wl1 = WidgetPoint(l1), wl2 = WidgetPoint(l2), wr1 = WidgetPoint(r1),
                     wr2 = WidgetPoint(r2);
    // The first segment joins the rotate handle to the left line; the other two are the band's
    // edges. The dots follow so that they cover the segment ends.
    DrawSegments({{h0.x, h0.y, left.x, left.y}, {wl1.x, wl1.y, wl2.x, wl2.y}, {wr1.x, wr1.y, wr2.x, wr2.y}},
                 static_cast<float>(OddPixelSize(zoom, 1)), false, ColorRGBA{1, 1, 1, 1});
    DrawHandleDots({h0, left, right}, zoom);
    DrawGuideSegments(mOwner->GetCanvasSize(), zoom);
}
