/*
 * Lets the user move and resize a circular mask by its frame. Refresh loads the active mask into
 * mShape and derives nine handle points from it, and the hit test turns a pointer position into a
 * code for one of them or for the interior. Press freezes the handles in mPressHandles and opens
 * the edit; Drag and Release then snap the pointer and let ApplyDrag compute the shape from those
 * frozen handles, so steps of a drag do not add up errors. ApplyDrag writes each result straight
 * to the mask's settings, and Release closes the edit after the last write.
 */
#include "src/effects/mask/controls/MaskCycle.h"

#include <algorithm>
#include <cmath>

#include "src/effects/controls/CtrlPainter.h"
#include "src/effects/mask/controls/GLMaskCtrl.h"
#include "src/effects/controls/GuideSnapping.h"
#include "src/effects/mask/controls/MaskGeometry.h"
#include "src/effects/mask/MaskChildEffect.h"
#include "src/foundation/utils/HandleOptions.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;
// Hit codes by handle index: left, right, top, bottom, then top left, top right, bottom left and
// bottom right. The order carries meaning: ApplyDrag finds the opposite of a side with index ^ 1
// and that of a corner with 11 - index.
constexpr int kCodes[8] = {5, 3, 6, 4, 7, 8, 9, 10};

PairF Pt(double x, double y) {
    return PairF(ValueKey(x), ValueKey(y));
}

// The handle index of a hit code.
int IndexOf(int code) {
    // Only codes 3 to 10 have a handle. Others give -1, which must not be used as an index, so
    // callers check the range first.
    for (int i = 0; i < 8; ++i) {
        if (kCodes[i] == code) return i;
    }
    return -1;
}

}  // namespace

// Setting 0 is the position and setting 1 the diameter in hundredths, so a stored 25 becomes 0.25.
// Width and height get the same value. A null mask yields a default MaskShape.
MaskShape MaskCycle::ReadShape(const std::shared_ptr<MaskChildEffect>& mask, const TimeKey& time) {
    MaskShape shape;
    if (!mask) return shape;
    const FloatPoint c = ReadPos(mask, 0, time);
    shape.x = c.x;
    shape.y = c.y;
    shape.w = shape.h = ReadFloat(mask, 1, time, 0.0f) / 100.0f;
    return shape;
}

// With aspect 2, position (0.5, 0.5) and width 0.5, the centre is (1, 0.5), the left handle (0.75,
// 0.5) and the top one (1, 0.75). The corner handles belong to the square around the circle and
// lie outside the circle itself.
MaskCycle::Handles MaskCycle::ComputeHandles(const MaskShape& s, float a) {
    const FloatPoint C{a * s.x, s.y};
    const float r = s.w / 2;
    return {FloatPoint{C.x - r, C.y}, {C.x + r, C.y},     {C.x, C.y + r},
            {C.x, C.y - r},           {C.x - r, C.y + r}, {C.x + r, C.y + r},
            {C.x - r, C.y - r},       {C.x + r, C.y - r}, C};
}

void MaskCycle::Refresh() {
    mShape = ReadShape(mOwner->GetActiveMask(), mOwner->GetMaskEditTime());
    mHandles = ComputeHandles(mShape, mOwner->GetAspect());
    for (size_t i = 0; i < mHandles.size(); ++i) mWidget[i] = mOwner->FromMaskSpace(mHandles[i]);
}

const std::vector<MaskHint>& MaskCycle::HintsFor(int code) {
    // The lists are static because a reference to one of them is returned and has to outlive the
    // call.
    static const std::vector<MaskHint> lists[4] = {
        {}, OneHint("Move"), OneHint("Rotate with rotation"), OneHint("Resize")};
    if (code == 1 || code == 2) return lists[code];
    if (code >= 3 && code <= 10) return lists[3];
    return lists[0];
}

int MaskCycle::Hit(const Handles& h, const MaskShape&, const FloatPoint& q) {
    const PairF canvas = mOwner->GetCanvasSize();
    const float z = static_cast<float>(mOwner->GetZoom().value);
    // Handles are tried before the interior, so a grip that overlaps the circle wins; among
    // overlapping grips the lowest index wins.
    for (int i = 0; i < 8; ++i) {
        if (HitHandle(h[i], q, static_cast<float>(canvas.x.value), static_cast<float>(canvas.y.value), z))
            return kCodes[i];
    }
    // The radius is the distance from the centre to the right handle. The comparison is strict, so
    // a circle of diameter 0 has no interior to hit.
    return FloatPointDistance(q, h[8]) < FloatPointDistance(h[8], h[1]) ? 1 : 0;
}

int MaskCycle::HitTest(const FloatPoint& q) {
    Refresh();
    return Hit(mHandles, mShape, q);
}

// Works on local copies, so probing another mask leaves the active mask's shape and handles
// untouched.
int MaskCycle::HitForSelection(const FloatPoint& q, const std::shared_ptr<MaskChildEffect>& child,
                               const TimeKey& time) {
    const MaskShape shape = ReadShape(child, time);
    return Hit(ComputeHandles(shape, mOwner->GetAspect()), shape, q);
}

// Returns the pointer corrected by the snap offset, or unchanged when no guide is near enough. The
// old guide lines are dropped first, so a Release, which passes display as false, leaves none on
// screen.
FloatPoint MaskCycle::SnapDrag(int code, FloatPoint q, bool display) {
    mGuideSegments.clear();
    const std::vector<FloatPoint> guides = BuildSnapGuides();
    FloatPoint offset;
    std::vector<int> hits;
    if (code == 1) {
        const FloatPoint P = mOwner->GetPressMaskPoint();
        // A move may snap by any of the eight frame points, each shifted by the pointer's travel
        // since the press.
        std::vector<FloatPoint> points;
        for (int i = 0; i < 8; ++i)
            points.push_back({mPressHandles[i].x + q.x - P.x, mPressHandles[i].y + q.y - P.y});
        hits = SnapPointsToGuides(guides, points, SnapThreshold(), offset);
    } else if (code >= 3 && code <= 10) {
        // (moving, fixed) handle indices of each resize code.
        static constexpr int kLine[11][2] = {{0, 0}, {0, 0}, {0, 0}, {1, 0}, {3, 2}, {0, 1},
                                             {2, 3}, {4, 7}, {5, 6}, {6, 5}, {7, 4}};
        // A resize snaps along the line through the dragged handle and its opposite, because
        // ApplyDrag uses only the pointer's component along that line.
        hits = SnapAlongLineToGuides(guides, q, mPressHandles[kLine[code][0]], mPressHandles[kLine[code][1]],
                                     SnapThreshold(), offset);
    }
    if (hits.empty()) return q;
    if (display) AddGuideSegments(guides, hits);
    return {q.x - offset.x, q.y - offset.y};
}

void MaskCycle::ApplyDrag(int code, const FloatPoint& q) {
    const MaskShape before = mShape;
    const FloatPoint P = mOwner->GetPressMaskPoint();
    const float a = mOwner->GetAspect();
    if (code == 1) {
        // Adds the pointer's travel to the pressed centre, so grabbing off centre causes no jump.
        // The division by the aspect returns x to a fraction of the width: centre 1 moved by 0.2
        // at aspect 2 stores 0.6.
        mShape.x = (q.x - P.x + mPressHandles[8].x) / a;
        mShape.y = q.y - P.y + mPressHandles[8].y;
    } else if (code >= 3 && code <= 6) {
        // The new diameter is the pointer's distance from the opposite pressed side, while the
        // centre stays put. With the left side at 0.75 and the pointer at 1.35 it becomes 0.6,
        // which around a centre of 1 spans 0.7 to 1.3.
        const int moving = IndexOf(code);
        const int fixed = moving ^ 1;
        mShape.w = mShape.h = std::fabs(ProjectOnto(q, mPressHandles[fixed], mPressHandles[moving]));
    } else if (code >= 7 && code <= 10) {
        const int moving = IndexOf(code);
        const int fixed = 11 - moving;
        // The projection measures the square's diagonal; the cosine of 45 degrees turns it into a
        // side, so about 0.707 becomes 0.5.
        mShape.w = mShape.h = std::fabs(ProjectOnto(q, mPressHandles[fixed], mPressHandles[moving])) *
                              static_cast<float>(std::cos(45 * kDeg));
    }
    mShape.w = std::clamp(mShape.w, 0.0f, 1.0f);
    mShape.h = std::clamp(mShape.h, 0.0f, 1.0f);
    // A NaN passes through the clamp above unchanged, so it is caught here and the shape from
    // before the step is kept.
    if (!std::isfinite(mShape.x) || !std::isfinite(mShape.y) || !std::isfinite(mShape.w)) mShape = before;
    const std::shared_ptr<MaskChildEffect> mask = mOwner->GetActiveMask();
    const TimeKey time = mOwner->GetMaskEditTime();
    WritePos(mask, 0, time, mShape.x, mShape.y);
    WriteFloat(mask, 1, time, mShape.w * 100.0f);
    // Paint does not reload the shape during a press, so the handles and widget points must be
    // renewed here.
    mHandles = ComputeHandles(mShape, a);
    for (size_t i = 0; i < mHandles.size(); ++i) mWidget[i] = mOwner->FromMaskSpace(mHandles[i]);
    mOwner->RequestRepaint();
}

bool MaskCycle::Press(PairF point, int, int, MouseShape&) {
    const FloatPoint q = mOwner->ToMaskSpace(point);
    // The handles must be frozen before ApplyDrag, which overwrites mHandles. They come from the
    // last Refresh, so a hit test or paint has to precede the press.
    mPressHandles = mHandles;
    mOwner->BeginMaskEdit("mask_cycle_ctrl");
    ApplyDrag(mOwner->GetHitCode(), q);
    return true;
}

bool MaskCycle::Drag(PairF point, int, int, MouseShape&) {
    const int code = mOwner->GetHitCode();
    ApplyDrag(code, SnapDrag(code, mOwner->ToMaskSpace(point), true));
    return true;
}

bool MaskCycle::Release(PairF point, int, int, MouseShape&) {
    const int code = mOwner->GetHitCode();
    // Snaps like Drag, so the final value matches the last one shown, and writes it before the
    // edit is closed.
    ApplyDrag(code, SnapDrag(code, mOwner->ToMaskSpace(point), false));
    EndEditAt(point);
    return true;
}

void MaskCycle::Paint() {
    // During a press the state left by ApplyDrag is drawn as it stands.
    if (!mOwner->IsPressed()) Refresh();
    const PairF canvas = mOwner->GetCanvasSize();
    const float zoom = static_cast<float>(mOwner->GetZoom().value);
    auto px = [&](int i) {
        return Pt(mWidget[i].x.value * canvas.x.value, mWidget[i].y.value * canvas.y.value);
    };
    auto distance = [&](int i, int j) {
        return std::hypot(px(i).x.value - px(j).x.value, px(i).y.value - px(j).y.value);
    };
    const bool mirrored = mOwner->IsMirroredX() != mOwner->IsMirroredY();
    // Mirroring one axis reverses the sense of rotation, mirroring both cancels out. The circle
    // has no angle of its own, so only the canvas rotation enters: at 30 degrees, -30 goes into
    // MirrorAngle unmirrored and +30 with one mirror.
    const float drawn = MirrorAngle((mirrored ? -1.0f : 1.0f) * (0.0f - mOwner->GetCanvasRotation()));
    CtrlPainter& painter = mOwner->GetPainter();
    painter.Begin(ValueKey(zoom));
    // Measured as pixel distances between opposite side handles, so the sizes hold for a turned
    // canvas too.
    const double width = distance(0, 1), height = distance(2, 3);
    const PairF centre = Pt((px(5).x.value + px(6).x.value) / 2, (px(5).y.value + px(6).y.value) / 2);
    painter.DrawTransformFrame(centre, Pt(width, height), ValueKey(drawn * kDeg), HandleOptions{});
    painter.End();
    DrawGuideSegments(canvas, zoom);
}
