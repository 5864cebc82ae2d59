/*
 * Lets the user move and turn a line mask on the canvas and stores the result in the active mask.
 * HitTest reloads mShape and picks a code: 1 for the line's point, 2 for the rotate handle. Press
 * records where both handles stand, then Press, Drag and Release all pass through ApplyDrag, which
 * works out the shape from that record, writes it and asks for a repaint. While the button is down
 * mShape is the working copy; otherwise Paint reloads it from the mask.
 */
#include "src/effects/mask/controls/MaskOneLine.h"

#include <cmath>

#include "src/effects/mask/controls/GLMaskCtrl.h"
#include "src/effects/controls/GuideSnapping.h"
#include "src/effects/mask/controls/MaskGeometry.h"
#include "src/effects/mask/MaskChildEffect.h"

MaskShape MaskOneLine::ReadShape(const std::shared_ptr<MaskChildEffect>& mask, const TimeKey& time) {
    MaskShape shape;
    if (!mask) return shape;
    const FloatPoint c = ReadPos(mask, 0, time);
    shape.x = c.x;
    shape.y = c.y;
    shape.angle = ReadFloat(mask, 1, time, 0.0f);
    return shape;
}

// At angle 0 the handle lies towards -x, the zero direction of AngleOfPoint, so the direction
// measured in a rotate drag is the shape angle with no correction.
FloatPoint MaskOneLine::RotateHandle(const MaskShape& s) {
    const PairF pixels = mOwner->GetCanvasPixelSize();
    const FloatPoint C{mOwner->GetAspect() * s.x, s.y};
    const float o =
        RotateHandleOffset(static_cast<float>(pixels.x.value), static_cast<float>(pixels.y.value));
    return RotatePointAbout(C, {C.x - o, C.y}, s.angle);
}

void MaskOneLine::Refresh() {
    mShape = ReadShape(mOwner->GetActiveMask(), mOwner->GetMaskEditTime());
}

const std::vector<MaskHint>& MaskOneLine::HintsFor(int code) {
    static const std::vector<MaskHint> lists[3] = {{}, OneHint("Move"), OneHint("Rotate with rotation")};
    return (code == 1 || code == 2) ? lists[code] : lists[0];
}

int MaskOneLine::Hit(const MaskShape& s, const FloatPoint& q) {
    const PairF canvas = mOwner->GetCanvasSize();
    const float cw = static_cast<float>(canvas.x.value), ch = static_cast<float>(canvas.y.value);
    const float z = static_cast<float>(mOwner->GetZoom().value);
    // The rotate handle is tested first, so it wins where the two hit circles overlap.
    if (HitHandle(RotateHandle(s), q, cw, ch, z)) return 2;
    if (HitHandle({mOwner->GetAspect() * s.x, s.y}, q, cw, ch, z)) return 1;
    return 0;
}

int MaskOneLine::HitTest(const FloatPoint& q) {
    Refresh();
    return Hit(mShape, q);
}

int MaskOneLine::HitForSelection(const FloatPoint& q, const std::shared_ptr<MaskChildEffect>& child,
                                 const TimeKey& time) {
    return Hit(ReadShape(child, time), q);
}

// Position comes from the press-time centre plus the whole pointer travel, so repeated calls do
// not add up errors and the grab offset is kept. With aspect 2, a centre at 1.0 and a travel of
// 0.5, x becomes 1.5 / 2 = 0.75. The angle is unwrapped against the last one, so it can run past a
// full turn.
void MaskOneLine::ApplyDrag(int code, const FloatPoint& q) {
    const MaskShape before = mShape;
    const FloatPoint P = mOwner->GetPressMaskPoint();
    const float a = mOwner->GetAspect();
    if (code == 1) {
        mShape.x = (q.x - P.x + mPressCentre.x) / a;
        mShape.y = q.y - P.y + mPressCentre.y;
    } else if (code == 2) {
        const FloatPoint C{a * mShape.x, mShape.y};
        mShape.angle =
            UnwrapAngle(mShape.angle, AngleOfPoint({q.x - P.x + mPressH0.x, q.y - P.y + mPressH0.y}, C));
    }
    if (!std::isfinite(mShape.x) || !std::isfinite(mShape.y) || !std::isfinite(mShape.angle)) mShape = before;
    const std::shared_ptr<MaskChildEffect> mask = mOwner->GetActiveMask();
    const TimeKey time = mOwner->GetMaskEditTime();
    WritePos(mask, 0, time, mShape.x, mShape.y);
    WriteFloat(mask, 1, time, mShape.angle);
    mOwner->RequestRepaint();
}

bool MaskOneLine::Press(PairF point, int, int, MouseShape&) {
    const FloatPoint q = mOwner->ToMaskSpace(point);
    // Both records must be taken before ApplyDrag changes mShape, as it measures from them.
    mPressH0 = RotateHandle(mShape);
    mPressCentre = {mOwner->GetAspect() * mShape.x, mShape.y};
    mOwner->BeginMaskEdit("mask_one_line");
    ApplyDrag(mOwner->GetHitCode(), q);
    mGuideSegments.clear();
    return true;
}

bool MaskOneLine::Drag(PairF point, int, int, MouseShape&) {
    const int code = mOwner->GetHitCode();
    FloatPoint q = mOwner->ToMaskSpace(point);
    mGuideSegments.clear();
    if (code == 1) {
        const std::vector<FloatPoint> guides = BuildSnapGuides();
        FloatPoint offset;
        // The pointer itself is tested against the guides, not the line's point.
        const std::vector<int> hits = SnapPointToGuides(guides, q, SnapThreshold(), offset);
        if (!hits.empty()) {
            q = {q.x - offset.x, q.y - offset.y};
            AddGuideSegments(guides, hits);
        }
    }
    ApplyDrag(code, q);
    return true;
}

bool MaskOneLine::Release(PairF point, int, int, MouseShape&) {
    const int code = mOwner->GetHitCode();
    FloatPoint q = mOwner->ToMaskSpace(point);
    if (code == 1) {
        FloatPoint offset;
        // Snapping is repeated here without guide segments; otherwise the final write would fall
        // back to the unsnapped pointer position.
        if (!SnapPointToGuides(BuildSnapGuides(), q, SnapThreshold(), offset).empty())
            q = {q.x - offset.x, q.y - offset.y};
    }
    ApplyDrag(code, q);
    mGuideSegments.clear();
    EndEditAt(point);
    return true;
}

void MaskOneLine::Paint() {
    if (!mOwner->IsPressed()) Refresh();
    const float a = mOwner->GetAspect();
    const float zoom = static_cast<float>(mOwner->GetZoom().value);
    DrawCanvasOutline(a);
    const FloatPoint C{a * mShape.x, mShape.y};
    const FloatPoint h0 = WidgetPoint(RotateHandle(mShape)), c = WidgetPoint(C);
    // The line is the shape's upright axis; its rotate arm stands across it.
    const auto [end1, end2] = ClipLineToCanvas(C, mShape.angle - 90.0f, a);
    // At shape angle 0 the clip angle is -90, which mirrors to 450, that is 90 degrees: a vertical
    // line.
    const FloatPoint e1 = WidgetPoint(end1), e2 = WidgetPoint(end2);
    DrawSegments({{h0.x, h0.y, c.x, c.y}, {e1.x, e1.y, e2.x, e2.y}},
                 static_cast<float>(OddPixelSize(zoom, 1)), false, ColorRGBA{1, 1, 1, 1});
    DrawHandleDots({h0, c}, zoom);
    DrawGuideSegments(mOwner->GetCanvasSize(), zoom);
}
