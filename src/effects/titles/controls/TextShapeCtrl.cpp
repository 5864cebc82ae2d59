/*
 * Lets the user edit a text shape's points on the canvas by moving the whole shape, turning it or
 * dragging a point. A press reads frame and points afresh, hit-tests them, keeps the starting
 * state and opens an edit on the effect; moves change the points and write them to the effect; the
 * release closes the edit and pushes its undo command. The effect's points run 0 to 1 on both
 * axes, while hits, snapping and rotation work in frame space, where x is multiplied by the
 * aspect. The state is guarded by a recursive mutex, because the locked methods call one another.
 */
#include "src/effects/titles/controls/TextShapeCtrl.h"

#include <algorithm>
#include <cmath>

#include "src/model/effectmodel/EffectCopyCmd.h"
#include "src/effects/controls/CtrlPainter.h"
#include "src/effects/controls/GuideSnapping.h"
#include "src/effects/mask/controls/MaskGeometry.h"
#include "src/effects/titles/TextBaseInfo/TextTurning.h"
#include "src/effects/titles/shape/TextShapeEffect.h"
#include "src/foundation/utils/ColorConversion.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

PairF Pt(double x, double y) {
    return PairF(ValueKey(x), ValueKey(y));
}

PairF Sub(const PairF& a, const PairF& b) {
    return Pt(a.x.value - b.x.value, a.y.value - b.y.value);
}

PairF Add(const PairF& a, const PairF& b) {
    return Pt(a.x.value + b.x.value, a.y.value + b.y.value);
}

double Length(const PairF& v) {
    return std::hypot(v.x.value, v.y.value);
}

bool Same(const PairF& a, const PairF& b) {
    return a.x.value == b.x.value && a.y.value == b.y.value;
}

FloatPoint ToFloat(const PairF& p) {
    return {static_cast<float>(p.x.value), static_cast<float>(p.y.value)};
}

// Guards the stored points: a single NaN or infinity makes ApplyDrag throw away the whole step.
bool AllFinite(const std::vector<PairF>& points) {
    for (const PairF& p : points) {
        if (!std::isfinite(p.x.value) || !std::isfinite(p.y.value)) return false;
    }
    return true;
}

std::vector<ControllerHint> MakeHints(int kind) {
    switch (kind) {
        case 0:
        case 3:
            return {{0, 1, "Move all points"}};
        case 1:
            return {{0, 1, "Rotate Text referring center"}};
        case 2:
            return {{0, 1, "Move"}, {1, 1, "Resize all points referring center"}};
        default:
            return {};
    }
}

}  // namespace

TextShapeCtrl::TextShapeCtrl() = default;
TextShapeCtrl::~TextShapeCtrl() = default;

// Null when no effect is bound or the bound one is not a text shape, so callers test the result
// first.
std::shared_ptr<TextShapeEffect> TextShapeCtrl::ShapeEffect() {
    return std::dynamic_pointer_cast<TextShapeEffect>(GetEffect());
}

TimeKey TextShapeCtrl::CurrentTime() {
    return ConvertTime(GetTarget(), 1);
}

int TextShapeCtrl::CursorFor(int kind) {
    switch (kind) {
        case kMoveAll:
        case kPoint:
            return 7;
        case kRotate:
            return 14;
        default:
            return 0;
    }
}

// The lists are built once, on first use, and returned by reference. A kind outside 0 to 3 gets
// the last list, which is empty.
const std::vector<ControllerHint>& TextShapeCtrl::DragHints(int kind) {
    static const std::vector<ControllerHint> lists[5] = {MakeHints(0), MakeHints(1), MakeHints(2),
                                                         MakeHints(3), MakeHints(4)};
    return lists[(kind >= 0 && kind <= 3) ? kind : 4];
}

// ---- geometry -------------------------------------------------------------------------------------

PairF TextShapeCtrl::PolygonCentroid(const std::vector<PairF>& points) {
    // No points give (-1, -1), and one or two points are answered directly because they enclose no
    // area.
    if (points.empty()) return Pt(-1, -1);
    if (points.size() == 1) return points[0];
    if (points.size() == 2)
        return Pt((points[0].x.value + points[1].x.value) / 2, (points[0].y.value + points[1].y.value) / 2);
    // Sums the cross product of each edge, closing edge included. For the unit square the products
    // add up to 2, so the area is 1, and cx sums to 3, giving 3 / 6 = 0.5. Going round the other
    // way flips the sign of both sums, which cancels in the division.
    double area = 0, cx = 0, cy = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const PairF& a = points[i];
        const PairF& b = points[(i + 1) % points.size()];
        const double cross = a.x.value * b.y.value - b.x.value * a.y.value;
        area += cross;
        cx += (a.x.value + b.x.value) * cross;
        cy += (a.y.value + b.y.value) * cross;
    }
    area /= 2;
    // Points on one line, or loops that cancel out, leave no area to divide by, so the middle of
    // the bounding box stands in.
    if (std::fabs(area) < 1e-12) {
        double minX = points[0].x.value, maxX = minX, minY = points[0].y.value, maxY = minY;
        for (const PairF& p : points) {
            minX = std::min(minX, p.x.value), maxX = std::max(maxX, p.x.value);
            minY = std::min(minY, p.y.value), maxY = std::max(maxY, p.y.value);
        }
        return Pt((minX + maxX) / 2, (minY + maxY) / 2);
    }
    return Pt(cx / (6 * area), cy / (6 * area));
}

// Counts the edges met by a ray going right from the point; an odd number means inside. For the
// unit square and (0.5, 0.5) only the edge at x = 1 lies to the right, so the answer is true.
bool TextShapeCtrl::PolygonContains(const std::vector<PairF>& points, const PairF& p) {
    if (points.size() < 3) return false;
    bool inside = false;
    const double px = p.x.value, py = p.y.value;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const double xi = points[i].x.value, yi = points[i].y.value;
        const double xj = points[j].x.value, yj = points[j].y.value;
        // Level edges never cross the ray, and skipping them avoids a division by zero below. The
        // next test leaves out an edge's lower end and includes its upper one, so a corner where
        // the outline passes through the ray's height counts once, not twice.
        if (yi == yj) continue;
        if (!(py > std::min(yi, yj) && py <= std::max(yi, yj))) continue;
        const double x = xi + (py - yi) * (xj - xi) / (yj - yi);
        if (px <= x) inside = !inside;
    }
    return inside;
}

// The point has to lie beside the segment, not past its ends, so a segment of zero length is never
// hit. The distance comes from Pythagoras: from (0, 0) to (1, 0), the point (0.5, 0.01) has a
// squared length of 0.2501 and 0.25 along the segment, leaving 0.01. The maximum with 0 absorbs a
// rounding error that would put a negative number under the root.
bool TextShapeCtrl::NearSegment(const PairF& p, const PairF& a, const PairF& b, double tolerance) {
    const double length = Length(Sub(b, a));
    const double t = ProjectOnto(ToFloat(p), ToFloat(a), ToFloat(b));
    if (!(t > 0.0 && t < length)) return false;
    const PairF ap = Sub(p, a);
    const double along = t, total = Length(ap);
    const double distance = std::sqrt(std::max(0.0, total * total - along * along));
    return distance < tolerance;
}

// Neither option is used: a negative size mirrors the mapping, and points go through the frame's
// own rectangle and matrix.
void TextShapeCtrl::UpdateFrame() {
    Lock lock(Mutex());
    mFrame.Update(*this, false, false);
}

PairF TextShapeCtrl::ScreenToShape(PairF point) {
    Lock lock(Mutex());
    return mFrame.ScreenToFrame(*this, point);
}

PairF TextShapeCtrl::ShapeToScreen(PairF point) {
    Lock lock(Mutex());
    return mFrame.FrameToScreen(*this, point);
}

// Rebuilds everything derived from the shape points: frame points, centre, rotation handle and
// their screen positions. It must follow each change of the points or the frame, as hit tests,
// painting and the next move step read these copies.
void TextShapeCtrl::UpdateHandles() {
    Lock lock(Mutex());
    mFramePoints.clear();
    double minX = 1000, minY = 1000, maxX = 0, maxY = 0;
    for (const PairF& p : mShapePoints) {
        const PairF f = Pt(p.x.value * mFrame.aspect, p.y.value);
        mFramePoints.push_back(f);
        minX = std::min(minX, f.x.value), maxX = std::max(maxX, f.x.value);
        minY = std::min(minY, f.y.value), maxY = std::max(maxY, f.y.value);
    }
    const PairF centroid = PolygonCentroid(mFramePoints);
    // A self-crossing outline can have a centroid far outside itself, because its loops count with
    // opposite signs. The middle of the box then keeps the centre within reach.
    const bool inBox = centroid.x.value >= minX && centroid.x.value <= maxX && centroid.y.value >= minY &&
                       centroid.y.value <= maxY;
    mCentre = inBox ? centroid : Pt((minX + maxX) / 2, (minY + maxY) / 2);
    mRotateHandle = Pt(mCentre.x.value, mCentre.y.value + 0.1);
    mScreenCentre = ShapeToScreen(mCentre);
    mScreenHandle = ShapeToScreen(mRotateHandle);
    mScreenPoints.clear();
    for (const PairF& f : mFramePoints) mScreenPoints.push_back(ShapeToScreen(f));
}

bool TextShapeCtrl::HitOutline(PairF p, double width, bool closed) {
    Lock lock(Mutex());
    const size_t n = mFramePoints.size();
    if (n < 2) return false;
    const PairF canvas = GetCanvasSize();
    const double side = std::min(canvas.x.value, canvas.y.value);
    // The tolerance is at least 6 units at the current zoom and grows with a thick line: zoom 1,
    // width 20 and a smaller side of 1000 give 10 / 1000 = 0.01.
    const double tolerance = std::max(6.0 * GetZoom().value, width / 2) / (side > 0 ? side : 1.0);
    if (n > 2) {
        for (size_t i = 0; i + 1 < n; ++i) {
            if (NearSegment(p, mFramePoints[i], mFramePoints[i + 1], tolerance)) return true;
        }
        if (!closed) return false;
    }
    // Reached by a closed outline for its last edge, and by two points, whose only segment this
    // is.
    return NearSegment(p, mFramePoints[0], mFramePoints[n - 1], tolerance);
}

// The order settles overlaps: points first, then the centre, the rotation handle and finally the
// outline. A hit on a point also stores its index in mSelectedPoint, which the drag relies on; the
// other results leave the index alone.
int TextShapeCtrl::HitTest(PairF p) {
    Lock lock(Mutex());
    auto shape = ShapeEffect();
    if (!shape || mFramePoints.empty()) return kNone;
    const PairF canvas = GetCanvasSize();
    const double side = std::min(canvas.x.value, canvas.y.value);
    // The same 6.5 times zoom that Paint uses as the radius of the point circles, so the clickable
    // area matches the drawn one.
    const double marker = 6.5 * GetZoom().value / (side > 0 ? side : 1.0);
    // Backwards, because Paint draws later points over earlier ones and the topmost should win.
    for (int i = static_cast<int>(mFramePoints.size()) - 1; i >= 0; --i) {
        if (Length(Sub(mFramePoints[i], p)) < marker) {
            mSelectedPoint = i;
            return kPoint;
        }
    }
    if (Length(Sub(mCentre, p)) < marker) return kMoveAll;
    if (Length(Sub(mRotateHandle, p)) < marker) return kRotate;
    const auto [width, closed] = shape->GetLineInfo(TimeKey(0.0));
    return HitOutline(p, width, closed) ? kMoveAll : kNone;
}

PairF TextShapeCtrl::AxisLock(PairF p) {
    if (!mShiftHeld) {
        mAxisOrigin = p;
        mAxisLock = 0;
        return p;
    }
    if (mAxisLock == 0) {
        const PairF d = Sub(p, mAxisOrigin);
        const PairF canvas = GetCanvasSize();
        const double side = std::min(canvas.x.value, canvas.y.value);
        if (Length(d) < 10.0 / (side > 0 ? side : 1.0)) return p;
        // The larger movement, whichever its direction, picks the axis.
        mAxisLock = std::fabs(d.x.value) > std::fabs(d.y.value) ? 1 : 2;
    }
    if (mAxisLock == 1) return Pt(p.x.value, mAxisOrigin.y.value);
    return Pt(mAxisOrigin.x.value, p.y.value);
}

// ---- drag -----------------------------------------------------------------------------------------

void TextShapeCtrl::ResetDrag() {
    // Leaves mMoved, mEditOpen and the starting points alone: the release calls this before it
    // ends the edit and still needs them.
    mPressed = false;
    mShiftHeld = false;
    mCtrlHeld = false;
    mDragMode = kNone;
    mSelectedPoint = -1;
    mPressPoint = PairF();
    mLastPoint = PairF();
    mLastPointer = PairF();
    mAxisLock = 0;
    mRotation = 0;
    mGuideSegments.clear();
}

void TextShapeCtrl::WritePoints(const std::shared_ptr<TextShapeEffect>& shape,
                                const std::vector<PairF>& points) {
    shape->SetPoints(points, CurrentTime());
}

void TextShapeCtrl::ApplyDrag(PairF p) {
    const double a = mFrame.aspect;
    std::vector<PairF> next = mShapePoints;
    switch (mDragMode) {
        case kMoveAll:
            // Moves by the step since the last applied point. The stored last point is the snapped
            // one, so the steps add up to the snapped position and the shape does not drift away
            // from the pointer.
            if (!Same(p, mLastPoint)) {
                const PairF d = Sub(p, mLastPoint);
                next.clear();
                for (const PairF& f : mFramePoints)
                    next.push_back(Pt((f.x.value + d.x.value) / a, f.y.value + d.y.value));
            }
            break;
        case kRotate: {
            // Moves the handle by the pointer's travel rather than putting it under the pointer,
            // so a press slightly off its middle causes no jump.
            const PairF h = Add(Sub(p, mPressPoint), mStartCentre[1]);
            const double e = AngleOfPoints(h, mStartCentre[0]);
            // The handle starts straight above the centre, so 90 degrees stands for no turn.
            // Adding 360 keeps the result from going negative: an angle of 45 gives 315, and 90
            // gives 0.
            mRotation = static_cast<float>(std::fmod(e - 90.0 + 360.0, 360.0));
            next.clear();
            // Turns the starting points by the whole angle instead of the current ones by a step,
            // so rounding errors do not build up over a long drag.
            for (const PairF& f : mStartFramePoints) {
                const PairF r = RotateAboutPoint(f, mStartCentre[0], mRotation);
                next.push_back(Pt(r.x.value / a, r.y.value));
            }
            break;
        }
        case kPoint: {
            // The selected index is checked before it is used on the starting points; a point that
            // has not moved since the last step changes nothing.
            if (mSelectedPoint < 0 || mSelectedPoint >= static_cast<int>(mStartFramePoints.size()) ||
                Same(p, mLastPoint))
                break;
            if (mCtrlHeld) {
                const PairF& start = mStartFramePoints[mSelectedPoint];
                const double reach = Length(Sub(start, mStartCentre[0]));
                // A point on the centre gives no scale to measure.
                if (reach <= 0.0) break;
                // With ctrl held, the whole shape scales about its starting centre. The pointer is
                // projected onto the line from the centre through the dragged point: 0.3 along it,
                // for a point that began at 0.2, scales by 1.5. The absolute value means that
                // dragging past the centre enlarges the shape again instead of mirroring it.
                const double s =
                    std::fabs(ProjectOnto(ToFloat(p), ToFloat(mStartCentre[0]), ToFloat(start))) / reach;
                next.clear();
                for (const PairF& f : mStartFramePoints) {
                    const PairF c = mStartCentre[0];
                    next.push_back(Pt((c.x.value + (f.x.value - c.x.value) * s) / a,
                                      c.y.value + (f.y.value - c.y.value) * s));
                }
            } else if (mSelectedPoint < static_cast<int>(next.size())) {
                // The step is in frame units, so its x part is divided by the aspect before it is
                // added to the stored point.
                const PairF d = Sub(p, mLastPoint);
                next[mSelectedPoint] = Pt(next[mSelectedPoint].x.value + d.x.value / a,
                                          next[mSelectedPoint].y.value + d.y.value);
            }
            break;
        }
        default:
            break;
    }
    if (AllFinite(next)) mShapePoints = next;
    mLastPoint = p;
    mMoved = true;
}

// Reference lines are offered in every case. The other points' x and y join them when one point is
// dragged; its own are left out, since it would otherwise snap to itself and stick.
std::vector<FloatPoint> TextShapeCtrl::CollectGuides(bool includePoints) {
    std::vector<FloatPoint> guides = mFrame.RefLineGuides(*this);
    if (includePoints) {
        for (int i = 0; i < static_cast<int>(mFramePoints.size()); ++i) {
            if (i == mSelectedPoint) continue;
            guides.push_back({static_cast<float>(mFramePoints[i].x.value), -1.0f});
            guides.push_back({-1.0f, static_cast<float>(mFramePoints[i].y.value)});
        }
    }
    // Under an axis lock, guides that would pull across the locked direction are removed. With
    // axis 1 the drag runs sideways, so a horizontal guide at y = 0.5 goes, while vertical lines,
    // whose y is -1, stay.
    if (mAxisLock == 1) {
        std::erase_if(guides, [](const FloatPoint& g) { return !(g.y < 0.0002f); });
    } else if (mAxisLock == 2) {
        std::erase_if(guides, [](const FloatPoint& g) { return !(g.x < 0.0002f); });
    }
    return guides;
}

// Stretches each guide that was hit across the whole frame for Paint: a negative x marks a
// horizontal line, drawn from 0 to the aspect, and the others run from 0 to 1 upwards.
void TextShapeCtrl::StoreGuideSegments(const std::vector<FloatPoint>& guides, const std::vector<int>& hits) {
    for (int index : hits) {
        if (index < 0 || index >= static_cast<int>(guides.size())) continue;
        const FloatPoint& g = guides[index];
        const PairF a = g.x < 0.0f ? ShapeToScreen(Pt(0.0, g.y)) : ShapeToScreen(Pt(g.x, 0.0));
        const PairF b = g.x < 0.0f ? ShapeToScreen(Pt(mFrame.aspect, g.y)) : ShapeToScreen(Pt(g.x, 1.0));
        mGuideSegments.push_back({static_cast<float>(a.x.value), static_cast<float>(a.y.value),
                                  static_cast<float>(b.x.value), static_cast<float>(b.y.value)});
    }
}

// Tests the starting points shifted by the full travel since the press, not the current points,
// which may already be snapped; otherwise a shape could not be pulled off a guide. The correction
// is then subtracted from the pointer position. With `store` false, the old guide lines are
// cleared and none take their place.
PairF TextShapeCtrl::SnapMove(PairF p, bool store) {
    mGuideSegments.clear();
    const std::vector<FloatPoint> guides = CollectGuides(false);
    const PairF shift = Sub(p, mPressPoint);
    std::vector<FloatPoint> points;
    for (const PairF& f : mStartFramePoints) points.push_back(ToFloat(Add(f, shift)));
    FloatPoint offset;
    const std::vector<int> hits = SnapPointsToGuides(guides, points, mSnapThreshold, offset);
    if (hits.empty()) return p;
    if (store) StoreGuideSegments(guides, hits);
    return Pt(p.x.value - offset.x, p.y.value - offset.y);
}

PairF TextShapeCtrl::SnapPoint(PairF p, bool store) {
    mGuideSegments.clear();
    const std::vector<FloatPoint> guides = CollectGuides(true);
    FloatPoint offset;
    const std::vector<int> hits = SnapPointToGuides(guides, ToFloat(p), mSnapThreshold, offset);
    if (hits.empty()) return p;
    if (store) StoreGuideSegments(guides, hits);
    return Pt(p.x.value - offset.x, p.y.value - offset.y);
}

void TextShapeCtrl::ShowHints(int kind) {
    // Hovering reports a kind on each mouse move, so the host is told only when it changes.
    if (kind == mHintMode) return;
    mHintMode = kind;
    NotifyHost(std::vector<ControllerHint>(DragHints(kind)));
}

// ---- slots ----------------------------------------------------------------------------------------

void TextShapeCtrl::BindEffect(const std::shared_ptr<Effect>& effect) {
    Lock lock(Mutex());
    // An open edit belongs to the old effect, so it is rolled back before the new one is set.
    if (mEditOpen) Cancel();
    SetEffect(effect);
    ResetDrag();
    // The frame has to be current before the handles are built, since they scale by its aspect.
    UpdateFrame();
    mShapePoints.clear();
    if (auto shape = ShapeEffect()) mShapePoints = shape->GetPoints(CurrentTime());
    mStartShapePoints = mShapePoints;
    UpdateHandles();
    mRotation = 0;
}

void TextShapeCtrl::Cancel() {
    Lock lock(Mutex());
    // With no edit open, this just clears the drag state. Otherwise the flag is lowered first, the
    // starting points go back into both the effect and this control, and the handles are rebuilt
    // to match.
    if (mEditOpen) {
        mEditOpen = false;
        if (auto shape = ShapeEffect()) {
            // Not kept: the effect rolls its edit back, and the start points are written again.
            shape->EndControl(false);
            WritePoints(shape, mStartShapePoints);
            shape->NotifyChanged();
        }
        mShapePoints = mStartShapePoints;
        UpdateHandles();
        RequestRepaint();
    }
    ResetDrag();
}

bool TextShapeCtrl::mousePress(PairF point, int button, int modifiers, MouseShape& shape) {
    std::unique_lock<std::recursive_mutex> lock(Mutex());
    if (button == 2) return false;
    ResetDrag();
    auto effect = ShapeEffect();
    // The left button edits only when the effect is a text shape, its target is in the host's list
    // and the control is interactive; other presses go on to choosing a block.
    if (button == 1 && effect && IsTargetInHostList() && IsInteractive()) {
        RequestUpdate();
        UpdateFrame();
        const PairF p = ScreenToShape(point);
        // The points as they are now: the hit test must not use those of an earlier paint.
        mShapePoints = effect->GetPoints(CurrentTime());
        UpdateHandles();
        mPressed = true;
        mShiftHeld = (modifiers & 4) != 0;
        mCtrlHeld = (modifiers & 1) != 0;
        // The axis origin is set here too, so a drag that begins with shift already held has a
        // point to lock against.
        mPressPoint = mLastPoint = mLastPointer = mAxisOrigin = p;
        mDragMode = HitTest(p);
        // Measured once per press, so the snapping distance stays the same throughout the drag.
        mSnapThreshold = TextCtrlFrame::SnapThreshold(*this);
        if (mDragMode != kNone) {
            shape.shape = CursorFor(mDragMode);
            // The snapshot is taken before BeginControl and the first write: Cancel restores from
            // it, and rotation and scaling compute from it.
            mStartShapePoints = mShapePoints;
            mStartCentre[0] = mCentre;
            mStartCentre[1] = mRotateHandle;
            mStartFramePoints = mFramePoints;
            effect->BeginControl();
            mEditOpen = true;
            mMoved = false;
            RequestRepaint();
            return true;
        }
        shape.shape = 0;
        // Lowered again after a miss, because Paint stops reading the effect's points while the
        // flag is set.
        mPressed = false;
    }
    // The lock is given up before ChooseBlock, so this function does not hold it while the block
    // selection runs.
    lock.unlock();
    ChooseBlock(point);
    return false;
}

bool TextShapeCtrl::mouseMove(PairF point, int button, int modifiers, MouseShape& shape) {
    Lock lock(Mutex());
    if (button == 2 || !IsInteractive()) return false;
    const PairF p = ScreenToShape(point);
    auto effect = ShapeEffect();
    if (mDragMode != kNone && effect) {
        mShiftHeld = (modifiers & 4) != 0;
        mCtrlHeld = (modifiers & 1) != 0;
        shape.shape = CursorFor(mDragMode);
        // The axis lock comes first and snapping second, since CollectGuides drops guides
        // according to the axis just chosen. Rotation takes the locked point without snapping.
        const PairF q = AxisLock(p);
        PairF r = q;
        if (mDragMode == kMoveAll) r = SnapMove(q, true);
        if (mDragMode == kPoint) r = SnapPoint(q, true);
        ApplyDrag(r);
        // Keeps the raw pointer, not the snapped point, so that the release can tell whether the
        // pointer has moved since this event.
        mLastPointer = p;
        WritePoints(effect, mShapePoints);
        // Must come after ApplyDrag: the next step of a whole-shape move adds to the frame points
        // rebuilt here.
        UpdateHandles();
        RequestRepaint();
        effect->NotifyChanged();
        return true;
    }
    // Without a drag, the move just updates the hints and the cursor, and returns false.
    const int k = HitTest(p);
    ShowHints(k);
    shape.shape = CursorFor(k);
    return false;
}

bool TextShapeCtrl::mouseRelease(PairF point, int button, int modifiers, MouseShape& shape) {
    Lock lock(Mutex());
    if (button == 2) return false;
    shape.shape = 0;
    auto effect = ShapeEffect();
    if (!IsInteractive() || mDragMode == kNone || !effect) {
        ResetDrag();
        return false;
    }
    const PairF p = ScreenToShape(point);
    // A release away from the last move event gets one final step, without storing guide lines
    // because the drag is over. At the same place, the points are already written.
    if (!Same(p, mLastPointer)) {
        mShiftHeld = (modifiers & 4) != 0;
        mCtrlHeld = (modifiers & 1) != 0;
        const PairF q = AxisLock(p);
        PairF r = q;
        if (mDragMode == kMoveAll) r = SnapMove(q, false);
        if (mDragMode == kPoint) r = SnapPoint(q, false);
        ApplyDrag(r);
        WritePoints(effect, mShapePoints);
        UpdateHandles();
    }
    ResetDrag();
    mHintMode = kNone;
    NotifyHost({});
    mEditOpen = false;
    // A click that moved nothing leaves no step in the undo history.
    if (std::shared_ptr<EffectCopyCmd> command = effect->EndControl(mMoved)) {
        PushCommand(command);
    } else if (mMoved) {
        WritePoints(effect, mStartShapePoints);
    }
    RequestRepaint();
    return true;
}

void TextShapeCtrl::Paint(TimeKey) {
    Lock lock(Mutex());
    auto effect = ShapeEffect();
    if (!effect || !IsVisible() || !IsTargetInHostList()) return;
    // While the button is held, the drag owns the points, so they are not read again. At other
    // times they are refreshed at the current time, which lets the handles follow an animated
    // shape.
    if (!mPressed) {
        UpdateFrame();
        mShapePoints = effect->GetPoints(CurrentTime());
        UpdateHandles();
    }
    const PairF canvas = GetCanvasSize();
    const double W = canvas.x.value, H = canvas.y.value;
    // Normalised widget positions become canvas pixels here, just before they reach the painter.
    auto px = [&](const PairF& p) { return Pt(p.x.value * W, p.y.value * H); };
    const ValueKey zoom = GetZoom();
    CtrlPainter& painter = GetPainter();
    painter.Begin(zoom);
    for (const Segment& s : mGuideSegments) {
        painter.DrawThinLine(px(Pt(s.x0, s.y0)), px(Pt(s.x1, s.y1)), ColorRGBA{0, 1, 1, 1});
    }
    for (size_t i = 0; i < mScreenPoints.size(); ++i) {
        const std::array<float, 3> c = PaletteColor(i);
        const ColorRGBA colour{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f};
        painter.DrawCircle(px(mScreenPoints[i]), ValueKey(6.5 * zoom.value), colour, CtrlPainter::kWhite);
    }
    PairF centre = mScreenCentre, handle = mScreenHandle;
    // During a rotation, the handle is drawn from the starting centre and turned by the current
    // angle. The handle made by UpdateHandles always stands straight above the centre and would
    // not show the turn.
    if (mPressed && mDragMode == kRotate) {
        centre = ShapeToScreen(mStartCentre[0]);
        PairF turned = Pt(mStartCentre[0].x.value, mStartCentre[0].y.value + 0.1);
        if (std::fabs(mRotation) >= 2e-5f) turned = RotateAboutPoint(turned, mStartCentre[0], mRotation);
        handle = ShapeToScreen(turned);
        painter.DrawThinLine(px(centre), px(handle), CtrlPainter::kWhite);
        painter.DrawAnchorMark(px(centre));
        painter.DrawRoundHandle(px(handle));
        painter.DrawCenterMark(px(centre));
    } else {
        painter.DrawThinLine(px(centre), px(handle), CtrlPainter::kWhite);
        painter.DrawAnchorMark(px(centre));
        painter.DrawRoundHandle(px(handle));
    }
    painter.End();
}

// Works from the effect and target passed in, not from the bound effect or the frame, so it can
// test a block that is not being edited. The point is compared with the effect's own 0 to 1
// coordinates.
bool TextShapeCtrl::ContainsBlockPoint(const std::shared_ptr<void>& target,
                                       const std::shared_ptr<Effect>& effect, const PairF& point) {
    Lock lock(Mutex());
    auto shape = std::dynamic_pointer_cast<TextShapeEffect>(effect);
    if (!shape) return false;
    const PairF scale = GetPixelScale();
    const double zoom = GetZoom().value;
    const std::vector<PairF> points = shape->GetPoints(GetEditTime(target, shape));
    if (points.size() < 2) return false;
    // Two points enclose nothing, so the line between them gets a tolerance: at zoom 1 on a
    // smaller side of 500, 6 / 500 = 0.012.
    if (points.size() == 2) {
        const double smaller = std::min(scale.x.value, scale.y.value);
        const double tolerance = std::max(6.0 * zoom, 5.0) / (smaller > 0 ? smaller : 1.0);
        return NearSegment(point, points[0], points[1], tolerance);
    }
    return PolygonContains(points, point);
}

// ---- state ----------------------------------------------------------------------------------------

int TextShapeCtrl::GetDragMode() {
    Lock lock(Mutex());
    return mDragMode;
}

int TextShapeCtrl::GetSelectedPoint() {
    Lock lock(Mutex());
    return mSelectedPoint;
}

int TextShapeCtrl::GetAxisLock() {
    Lock lock(Mutex());
    return mAxisLock;
}

float TextShapeCtrl::GetRotation() {
    Lock lock(Mutex());
    return mRotation;
}

PairF TextShapeCtrl::GetCentre() {
    Lock lock(Mutex());
    return mCentre;
}

// Returns a copy made under the lock, so the caller can go through it while a drag changes the
// original.
std::vector<PairF> TextShapeCtrl::GetShapePoints() {
    Lock lock(Mutex());
    return mShapePoints;
}

std::vector<TextShapeCtrl::Segment> TextShapeCtrl::GetGuideSegments() {
    Lock lock(Mutex());
    return mGuideSegments;
}
