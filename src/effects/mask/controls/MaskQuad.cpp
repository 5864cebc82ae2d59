/*
 * Moves, turns and resizes a rectangular or oval mask by its handles. Refresh loads mShape from
 * the active mask and Recompute derives ten handles from it, in mask space and in widget space;
 * hit testing, pressing and painting read those arrays, so they must follow each change of the
 * shape. Press freezes the handles, and each later event goes through SnapDrag and ApplyDrag,
 * which measure against the frozen set, then write the mask and recompute. Release ends the edit
 * after its last write.
 */
#include "src/effects/mask/controls/MaskQuad.h"

#include <algorithm>
#include <cmath>

#include "src/effects/controls/CtrlPainter.h"
#include "src/effects/mask/controls/GLMaskCtrl.h"
#include "src/effects/controls/GuideSnapping.h"
#include "src/effects/mask/controls/MaskGeometry.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/effects/mask/MaskChildEffect.h"
#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/HandleOptions.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;
// Hit codes of the handles in their test order: H0, H2 to H9.
constexpr int kOrder[9] = {0, 2, 3, 4, 5, 6, 7, 8, 9};
// Indexed by handle, giving the hit code: 2 turns, 3 and 5 resize the width, 4 and 6 the height, 7
// to 10 a corner. Entry 1, the centre, is not reached through kOrder; code 1 comes from the test
// of the body.
constexpr int kCodes[10] = {2, 1, 5, 3, 6, 4, 7, 8, 9, 10};

PairF Pt(double x, double y) {
    return PairF(ValueKey(x), ValueKey(y));
}

FloatPoint Minus(const FloatPoint& a, const FloatPoint& b) {
    return {a.x - b.x, a.y - b.y};
}

FloatPoint Plus(const FloatPoint& a, const FloatPoint& b) {
    return {a.x + b.x, a.y + b.y};
}

bool Finite(const MaskShape& s) {
    return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.w) && std::isfinite(s.h) &&
           std::isfinite(s.angle) && std::isfinite(s.scale);
}

}  // namespace

// The parameter indices 0 to 3 (position, size, angle, scale) must match those in WriteShape.
// Without a mask the default shape is returned.
MaskShape MaskQuad::ReadShape(const std::shared_ptr<MaskChildEffect>& mask, const TimeKey& time) {
    MaskShape shape;
    if (!mask) return shape;
    const FloatPoint c = ReadPos(mask, 0, time);
    const FloatPoint size = ReadSize(mask, 1, time);
    shape.x = c.x;
    shape.y = c.y;
    shape.w = size.x;
    shape.h = size.y;
    shape.angle = ReadFloat(mask, 2, time, 0.0f);
    shape.scale = ReadFloat(mask, 3, time, 1.0f);
    shape.oval1 = shape.oval2 = mask->oval;
    return shape;
}

// The order of the result is a contract with kCodes, kLine and kCorner: rotate, centre, -x side,
// +x side, +y side, -y side, then the corners (-x, +y), (+x, +y), (-x, -y), (+x, -y). Half extents
// include the scale, and the width is also multiplied by the aspect: w 0.5, scale 1 and aspect 2
// give g = 0.5.
MaskQuad::Handles MaskQuad::ComputeHandles(const MaskShape& s, float a, float cw, float ch) {
    const FloatPoint C{a * s.x, s.y};
    const float g = a * s.w * s.scale / 2, m = s.h * s.scale / 2, o = RotateHandleOffset(cw, ch);
    auto R = [&](float x, float y) { return RotatePointAbout(C, {x, y}, s.angle); };
    return {R(C.x, C.y - m - o), C,
            R(C.x - g, C.y),     R(C.x + g, C.y),
            R(C.x, C.y + m),     R(C.x, C.y - m),
            R(C.x - g, C.y + m), R(C.x + g, C.y + m),
            R(C.x - g, C.y - m), R(C.x + g, C.y - m)};
}

void MaskQuad::Recompute() {
    const PairF pixels = mOwner->GetCanvasPixelSize();
    mHandles = ComputeHandles(mShape, mOwner->GetAspect(), static_cast<float>(pixels.x.value),
                              static_cast<float>(pixels.y.value));
    for (size_t i = 0; i < mHandles.size(); ++i) mWidget[i] = mOwner->FromMaskSpace(mHandles[i]);
}

void MaskQuad::Refresh() {
    mShape = ReadShape(mOwner->GetActiveMask(), mOwner->GetMaskEditTime());
    // Set after ReadShape, which replaces the whole shape.
    mShape.fullAlpha = mOwner->GetFrameState() == 0;
    Recompute();
}

const std::vector<MaskHint>& MaskQuad::HintsFor(int code) {
    static const std::vector<MaskHint> lists[6] = {{},
                                                   OneHint("Move"),
                                                   OneHint("Rotate with rotation"),
                                                   OneHint("Horizontal Resize"),
                                                   OneHint("Vertical Resize"),
                                                   OneHint("Resize by keep aspect")};
    switch (code) {
        case 1:
            return lists[1];
        case 2:
            return lists[2];
        case 3:
        case 5:
            return lists[3];
        case 4:
        case 6:
            return lists[4];
        case 7:
        case 8:
        case 9:
        case 10:
            return lists[5];
        default:
            return lists[0];
    }
}

int MaskQuad::HitTest(const FloatPoint& q) {
    Refresh();
    const PairF canvas = mOwner->GetCanvasSize();
    const float cw = static_cast<float>(canvas.x.value), ch = static_cast<float>(canvas.y.value);
    const float z = static_cast<float>(mOwner->GetZoom().value);
    // Handles come before the body, since they lie on its edge and would otherwise be hidden by
    // the move code.
    for (int index : kOrder) {
        if (HitHandle(mHandles[index], q, cw, ch, z)) return kCodes[index];
    }
    const float a = mOwner->GetAspect();
    const FloatPoint C{a * mShape.x, mShape.y};
    // Brings the point back into the unturned frame, so a plain box test is enough: at angle 30
    // the shape is turned by 330 and this turns by 30, together a full circle.
    const FloatPoint back = RotatePointAbout(C, q, MirrorAngle(mShape.angle));
    const float g = a * mShape.w * mShape.scale / 2, m = mShape.h * mShape.scale / 2;
    if (!(std::fabs(back.x - C.x) < g && std::fabs(back.y - C.y) < m)) return 0;
    // Only an oval goes on to the ellipse test below, so a point in a corner of its box but
    // outside the curve hits nothing.
    if (!(mShape.oval1 && mShape.oval2)) return 1;
    const PairF pixels = mOwner->GetCanvasPixelSize();
    const double axisX = mShape.w * mShape.scale * pixels.x.value / 2;
    const double axisY = mShape.h * mShape.scale * pixels.y.value / 2;
    if (!(axisX > 0 && axisY > 0)) return 0;
    const PairF centre =
        Pt((mWidget[2].x.value + mWidget[3].x.value) / 2, (mWidget[2].y.value + mWidget[3].y.value) / 2);
    const PairF widget = mOwner->FromMaskSpace(q);
    const PairF offset = Pt((widget.x.value - centre.x.value) * cw, (widget.y.value - centre.y.value) * ch);
    const PairF turned = RotatePoint(Pt(0, 0), offset, ValueKey((mShape.angle - 360.0) * kDeg), Pt(1, 1));
    // Dividing by the half axes turns the ellipse into a unit circle: an offset of (30, 20) with
    // half axes 50 and 40 gives (0.6, 0.5), length about 0.78, so it is inside.
    const double length = std::hypot(turned.x.value / axisX, turned.y.value / axisY);
    return length <= 1.0 ? 11 : 0;
}

// Works on local handles, leaving mShape and mHandles of the active mask untouched. An oval is
// tested by its box here, so code 11 is not returned.
int MaskQuad::HitForSelection(const FloatPoint& q, const std::shared_ptr<MaskChildEffect>& child,
                              const TimeKey& time) {
    const MaskShape shape = ReadShape(child, time);
    const PairF pixels = mOwner->GetCanvasPixelSize();
    const float a = mOwner->GetAspect();
    const Handles h =
        ComputeHandles(shape, a, static_cast<float>(pixels.x.value), static_cast<float>(pixels.y.value));
    const PairF canvas = mOwner->GetCanvasSize();
    const float cw = static_cast<float>(canvas.x.value), ch = static_cast<float>(canvas.y.value);
    const float z = static_cast<float>(mOwner->GetZoom().value);
    for (int index : kOrder) {
        // The rotate handle gets a wider circle: at zoom 1 the numerator of its radius is
        // floor(20) = 20 instead of 8.
        if (HitHandle(h[index], q, cw, ch, index == 0 ? 2.5f * z : z)) return kCodes[index];
    }
    const FloatPoint C{a * shape.x, shape.y};
    const FloatPoint back = RotatePointAbout(C, q, MirrorAngle(shape.angle));
    const float g = a * shape.w * shape.scale / 2, m = shape.h * shape.scale / 2;
    return (std::fabs(back.x - C.x) < g && std::fabs(back.y - C.y) < m) ? 1 : 0;
}

// Returns the pointer position corrected so that the dragged part lands on a guide, or q unchanged
// when none is near. Old guide segments are cleared first, even for codes that do not snap:
// nothing hit, rotation and the inside of an oval.
FloatPoint MaskQuad::SnapDrag(int code, FloatPoint q, bool display) {
    mGuideSegments.clear();
    if (code == 0 || code == 2 || code == 11) return q;
    const std::vector<FloatPoint> guides = BuildSnapGuides();
    const float threshold = SnapThreshold();
    FloatPoint offset;
    std::vector<int> hits;
    if (code == 1) {
        const FloatPoint shift = Minus(q, mOwner->GetPressMaskPoint());
        std::vector<FloatPoint> points;
        // Sides and corners may each catch a guide during a move; the rotate handle and the centre
        // are left out.
        for (int i = 2; i <= 9; ++i) points.push_back(Plus(mPressHandles[i], shift));
        hits = SnapPointsToGuides(guides, points, threshold, offset);
    } else {
        // (moving, fixed) press-time handles of each resize code.
        static constexpr int kLine[11][2] = {{0, 0}, {0, 0}, {0, 0}, {3, 2}, {5, 4}, {2, 3},
                                             {4, 5}, {6, 9}, {7, 8}, {8, 7}, {9, 6}};
        if (code < 3 || code > 10) return q;
        // The snap follows the line between the fixed and the moving handle, which is the
        // direction ApplyDrag projects on.
        hits = SnapAlongLineToGuides(guides, q, mPressHandles[kLine[code][0]], mPressHandles[kLine[code][1]],
                                     threshold, offset);
    }
    if (hits.empty()) return q;
    if (display) AddGuideSegments(guides, hits);
    return {q.x - offset.x, q.y - offset.y};
}

// Recomputes the shape for one pointer position from the handles frozen at the press, then stores
// it. Resizing keeps the opposite handle in place and puts the new centre halfway between it and
// the moved one. A code with no case leaves the geometry alone, but the size clamp and the write
// still happen.
void MaskQuad::ApplyDrag(int code, const FloatPoint& q) {
    const MaskShape before = mShape;
    const FloatPoint P = mOwner->GetPressMaskPoint();
    const Handles& H = mPressHandles;
    const float a = mOwner->GetAspect();
    const double theta = MirrorAngle(mShape.angle) * kDeg;
    // (ct, st) is the shape's own +x direction in mask space and (st, -ct) its -y direction; s
    // below reverses them for the opposite sides.
    const double ct = std::cos(theta), st = std::sin(theta);
    switch (code) {
        case 1:
        case 11:
            mShape.x = (q.x - P.x + H[1].x) / a;
            mShape.y = q.y - P.y + H[1].y;
            break;
        case 2: {
            const FloatPoint v = Plus(Minus(q, P), H[0]);
            const FloatPoint C{a * mShape.x, mShape.y};
            // At angle 0 the rotate handle lies towards -y, which AngleOfPoint reports as 270;
            // adding 90 gives 360, the same as 0.
            mShape.angle = UnwrapAngle(mShape.angle, AngleOfPoint(v, C) + 90.0f);
            break;
        }
        case 3:
        case 5:
        case 4:
        case 6: {
            const int fixedIndex = code == 3 ? 2 : code == 5 ? 3 : code == 4 ? 4 : 5;
            const int movingIndex = code == 3 ? 3 : code == 5 ? 2 : code == 4 ? 5 : 4;
            const float s = (code == 3 || code == 4) ? 1.0f : -1.0f;
            const FloatPoint F = H[fixedIndex];
            // Only travel along the line from the fixed to the moving handle counts; sideways
            // motion is ignored. d turns negative once the pointer passes the fixed side.
            float d = ProjectOnto(q, F, H[movingIndex]);
            // A scale of 0 gives no size to divide into: the size stays.
            if (!(std::fabs(mShape.scale) > 0.0f)) break;
            if (code == 3 || code == 5) {
                d = ClampBetween(d, -2 * a, 2 * a);
                // The size takes the absolute value while the centre uses the signed d, so the
                // shape flips over its fixed side. With aspect 2, scale 1, angle 0, F.x 0.5 and d
                // 1, w is 0.5 and x is (0.5 + 0.5) / 2 = 0.5.
                mShape.w = std::fabs(d) / a / mShape.scale;
                mShape.x = static_cast<float>((F.x + s * ct * d / 2) / a);
                mShape.y = static_cast<float>(F.y + s * st * d / 2);
            } else {
                d = ClampBetween(d, -2, 2);
                mShape.h = std::fabs(d) / mShape.scale;
                mShape.x = static_cast<float>((F.x + s * st * d / 2) / a);
                mShape.y = static_cast<float>(F.y - s * ct * d / 2);
            }
            break;
        }
        case 7:
        case 8:
        case 9:
        case 10: {
            static constexpr int kCorner[11][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
                                                   {0, 0}, {6, 9}, {7, 8}, {8, 7}, {9, 6}};
            static constexpr float kBase[11] = {0, 0, 0, 0, 0, 0, 0, 180, 0, 180, 360};
            static constexpr float kSign[11] = {0, 0, 0, 0, 0, 0, 0, -1, 1, 1, -1};
            const float diagonal = FloatPointDistance(H[8], H[7]);
            // A quad without a diagonal has no direction to keep: its size stays.
            if (!(diagonal > 0.0f) || !(std::fabs(mShape.scale) > 0.0f)) break;
            // The angle between the diagonal and the shape's x axis, from height over diagonal.
            // The clamp is needed because rounding can push the ratio just above 1, where asin has
            // no value.
            const double delta = std::asin(std::clamp(FloatPointDistance(H[9], H[7]) / diagonal, 0.0f, 1.0f));
            // Direction from the fixed to the moving corner in the unturned frame: 180 - delta,
            // delta, 180 + delta and 360 - delta for codes 7 to 10.
            const double gamma = delta / kDeg * kSign[code] + kBase[code];
            const FloatPoint fixed = H[kCorner[code][1]], moving = H[kCorner[code][0]];
            const float e = ProjectOnto(q, fixed, moving);
            // phi includes the shape's turn and places the centre in mask space; psi leaves it out
            // and gives width and height. Sides 0.4 and 0.3 at aspect 1 and scale 1 have a
            // diagonal of 0.5; at e = 1 they become 0.8 and 0.6, keeping the proportion.
            const double phi = std::fmod(gamma - mShape.angle + 3600.0, 360.0) * kDeg;
            const double psi = std::fmod(gamma + 3600.0, 360.0) * kDeg;
            const float cx = ClampBetween(static_cast<float>(std::cos(phi) * e), -2 * a, 2 * a);
            const float cy = ClampBetween(static_cast<float>(std::sin(phi) * e), -2, 2);
            mShape.x = (fixed.x + cx / 2) / a;
            mShape.y = fixed.y + cy / 2;
            mShape.w = std::fabs(ClampBetween(static_cast<float>(std::cos(psi) * e), -2 * a, 2 * a)) / a /
                       mShape.scale;
            mShape.h = std::fabs(ClampBetween(static_cast<float>(std::sin(psi) * e), -2, 2)) / mShape.scale;
            break;
        }
        default:
            break;
    }
    // Runs for moves and turns too, so a stored size outside 0 to 2 is cut at the first press.
    mShape.w = std::clamp(mShape.w, 0.0f, 2.0f);
    mShape.h = std::clamp(mShape.h, 0.0f, 2.0f);
    // No drag rule may store a value that is not a number.
    if (!Finite(mShape)) mShape = before;
    WriteShape();
    Recompute();
    mOwner->RequestRepaint();
}

// All four parameters are written at the edit time on each call, including those the drag did not
// change.
void MaskQuad::WriteShape() {
    const std::shared_ptr<MaskChildEffect> mask = mOwner->GetActiveMask();
    const TimeKey time = mOwner->GetMaskEditTime();
    WritePos(mask, 0, time, mShape.x, mShape.y);
    WriteSize(mask, 1, time, mShape.w, mShape.h);
    WriteFloat(mask, 2, time, mShape.angle);
    WriteFloat(mask, 3, time, mShape.scale);
}

bool MaskQuad::Press(PairF point, int, int, MouseShape&) {
    const FloatPoint q = mOwner->ToMaskSpace(point);
    // mHandles must be current here, from the last Refresh or Recompute, and the copy must precede
    // ApplyDrag, which measures from it.
    mPressHandles = mHandles;
    mOwner->BeginMaskEdit("mask_quad_ctrl");
    ApplyDrag(mOwner->GetHitCode(), q);
    return true;
}

bool MaskQuad::Drag(PairF point, int, int, MouseShape&) {
    const int code = mOwner->GetHitCode();
    ApplyDrag(code, SnapDrag(code, mOwner->ToMaskSpace(point), true));
    return true;
}

bool MaskQuad::Release(PairF point, int, int, MouseShape&) {
    const int code = mOwner->GetHitCode();
    // Snaps as Drag does, so the stored result agrees with the preview, but leaves no guide
    // segments behind. The write comes before EndEditAt so that it belongs to the edit.
    ApplyDrag(code, SnapDrag(code, mOwner->ToMaskSpace(point), false));
    EndEditAt(point);
    return true;
}

void MaskQuad::Paint() {
    // During a press the shape and handles are those ApplyDrag has just computed, so they are not
    // reloaded.
    if (!mOwner->IsPressed()) Refresh();
    const PairF canvas = mOwner->GetCanvasSize();
    const float zoom = static_cast<float>(mOwner->GetZoom().value);
    CtrlPainter& painter = mOwner->GetPainter();
    painter.Begin(ValueKey(zoom));
    if (mShape.oval1 && mShape.oval2) {
        if (GLPainter* gl = mOwner->GetGLContext()) {
            const float alpha = mShape.fullAlpha ? 1.0f : 0.8f;
            const PairF pixels = mOwner->GetCanvasPixelSize();
            const double cx = (mWidget[2].x.value + mWidget[3].x.value) / 2 * canvas.x.value;
            // The vertical position is flipped for the oval fill, while the frame and handles
            // below use the widget value as it is.
            const double cy = (1.0 - (mWidget[2].y.value + mWidget[3].y.value) / 2) * canvas.y.value;
            const double w = mShape.w * mShape.scale * pixels.x.value,
                         h = mShape.h * mShape.scale * pixels.y.value;
            // Takes the unturned box by its corner and size, with the turn passed separately.
            gl->SkiaRenderOval(ValueKey(cx - w / 2), ValueKey(cy - h / 2), ValueKey(w), ValueKey(h),
                               ValueKey(mShape.angle * kDeg), ColorRGBA{0, 0, 0, alpha},
                               ColorRGBA{1, 1, 1, alpha});
        }
    }
    // Mirroring on one axis reverses the sense of turning; on both axes it does not. With no
    // canvas rotation, angle 30 is drawn at 330, or at 390, equal to 30, when mirrored.
    const bool mirrored = mOwner->IsMirroredX() != mOwner->IsMirroredY();
    const float drawn = MirrorAngle((mirrored ? -1.0f : 1.0f) * (mShape.angle - mOwner->GetCanvasRotation()));
    auto px = [&](int i) {
        return Pt(mWidget[i].x.value * canvas.x.value, mWidget[i].y.value * canvas.y.value);
    };
    auto distance = [&](int i, int j) {
        return std::hypot(px(i).x.value - px(j).x.value, px(i).y.value - px(j).y.value);
    };
    const double width = distance(2, 3), height = distance(4, 5);
    // A shape without width or height gets no frame, but its rotate handle is still drawn.
    if (width > 0 && height > 0) {
        const PairF centre = Pt((px(7).x.value + px(8).x.value) / 2, (px(7).y.value + px(8).y.value) / 2);
        painter.DrawTransformFrame(centre, Pt(width, height), ValueKey(drawn * kDeg), HandleOptions{});
    }
    painter.DrawRotateHandle(px(0), ValueKey(drawn * kDeg));
    painter.End();
    DrawGuideSegments(canvas, zoom);
}
