/*
 * Moves, turns and resizes a text effect on the canvas and edits its motion path. A press
 * refreshes the frame, path, geometry and handles, picks a drag mode and opens an edit on the
 * effect; moves snap the pointer, change mGeometry by the mode's rule and write it to the effect;
 * the release closes the edit and pushes its undo command. Handles are derived from mFrame and
 * mGeometry, so both must be current before UpdateHandles runs. A control point drag differs: it
 * changes mPath alone and reaches the effect at the release. The shared state is guarded by a
 * recursive mutex, which lets locked methods call one another.
 */
#include "src/effects/titles/controls/TextTransformCtrl.h"

#include <algorithm>
#include <cmath>

#include "src/model/effectmodel/EffectCopyCmd.h"
#include "src/model/effectmodel/MediaAttribute.h"
#include "src/model/effectmodel/Attribute/AttributeCurve/BezierCurve.h"
#include "src/model/effectmodel/Attribute/AttributeCurve/BezierPoint.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/IBlockAttribute.h"
#include "src/model/effectmodel/Attribute/IAttributeCurve.h"
#include "src/effects/controls/CtrlPainter.h"
#include "src/effects/controls/GuideSnapping.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/effects/titles/TextBaseInfo/TextTurning.h"
#include "src/effects/titles/TextEffectBase/TextEffectBase.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr double kPiD = 3.14159265358979323846;
// The corner across the frame from each corner kind (3 to 6).
constexpr int kOpposite[7] = {0, 0, 0, 5, 6, 3, 4};

PairF Pt(double x, double y) {
    return PairF(ValueKey(x), ValueKey(y));
}

PairF Add(const PairF& a, const PairF& b) {
    return Pt(a.x.value + b.x.value, a.y.value + b.y.value);
}

PairF Sub(const PairF& a, const PairF& b) {
    return Pt(a.x.value - b.x.value, a.y.value - b.y.value);
}

double Length(const PairF& v) {
    return std::hypot(v.x.value, v.y.value);
}

FloatPoint ToFloat(const PairF& p) {
    return {static_cast<float>(p.x.value), static_cast<float>(p.y.value)};
}

// One NaN or infinity among the eight values is enough to fail; ApplyDrag then goes back to the
// geometry it had before the rule ran.
bool Finite(const TextGeometry& g) {
    for (float v : {g.angle, g.x, g.y, g.width, g.height, g.anchorAngle, g.anchorX, g.anchorY}) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

std::vector<ControllerHint> MakeHints(int kind) {
    switch (kind) {
        case 1:
            return {{0, 1, "Move Text"}};
        case 2:
            return {{0, 1, "Rotate with rect rotation"}};
        case 3:
        case 4:
        case 5:
        case 6:
            return {{0, 1, "Resize"}, {1, 1, "Resize referring center"}};
        default:
            return {};
    }
}

// The point the text turns about, in frame space: its position turned about its anchor, or the
// position itself when the two lie within `tolerance` of each other.
PairF TurnPivot(const TextGeometry& g, double aspect, double tolerance) {
    // x is a fraction of the frame's width and y of its height. Scaling x by the aspect gives both
    // axes the same unit, without which a turn would skew the text.
    const PairF P = Pt(aspect * g.x, g.y);
    const PairF A = Pt(aspect * g.anchorX, g.anchorY);
    if (std::fabs(P.x.value - A.x.value) < tolerance && std::fabs(P.y.value - A.y.value) < tolerance)
        return P;
    return RotateAboutPoint(P, A, g.anchorAngle);
}

}  // namespace

TextTransformCtrl::TextTransformCtrl() = default;
TextTransformCtrl::~TextTransformCtrl() = default;

// ---- helpers --------------------------------------------------------------------------------------

std::shared_ptr<TextEffectBase> TextTransformCtrl::TextEffect() {
    // Null when nothing is bound or the bound effect is of another kind, so callers test the
    // result before they use it.
    return std::dynamic_pointer_cast<TextEffectBase>(GetEffect());
}

TimeKey TextTransformCtrl::CurrentTime() {
    return ConvertTime(GetTarget(), 1);
}

float TextTransformCtrl::HitRadius() {
    // Taken from the zoom at each test: a radius kept from an earlier binding would follow whatever
    // text was bound last rather than the view the user sees now. The step is the interface's; a
    // dense screen's ratio only makes the pixels smaller, so the radius grows by it.
    const double ratio = GetPixelRatio();
    // With a ratio of 2, a zoom of 2 gives 2 / 2 = 1, below 1.5, and so 7 * 2 = 14 pixels; a zoom
    // of 4 gives 2 and so 11 * 2 = 22.
    return static_cast<float>((GetZoom().value / ratio < 1.5 ? 7.0 : 11.0) * ratio);
}

// Opposite corners share a shape because both are pulled along the same diagonal: 3 and 5 one way,
// 4 and 6 the other.
int TextTransformCtrl::CursorFor(int kind) {
    switch (kind) {
        case 1:
            return 7;
        case 2:
            return 13;
        case 3:
        case 5:
            return 6;
        case 4:
        case 6:
            return 5;
        default:
            return 0;
    }
}

const std::vector<ControllerHint>& TextTransformCtrl::DragHints(int kind) {
    // Built once, at the first call, so the returned reference stays valid. Slot 0 is the empty
    // list and also answers for kinds outside 1 to 6.
    static const std::vector<ControllerHint> lists[7] = {
        MakeHints(0), MakeHints(1), MakeHints(2), MakeHints(3), MakeHints(4), MakeHints(5), MakeHints(6)};
    return lists[(kind >= 1 && kind <= 6) ? kind : 0];
}

// Gives an angle equal to b up to whole turns, with the turn chosen from a, so that a drag across
// the top counts on instead of jumping back by 360.
float TextTransformCtrl::ContinuousAngle(float a, float b) {
    // fmod keeps the sign of its first argument; the added 100 turns lift negative angles, down to
    // -36000, into 0 to 360 first.
    const float ap = std::fmod(a + 36000.0f, 360.0f);
    const float bp = std::fmod(b + 36000.0f, 360.0f);
    if (std::fabs(ap - bp) < 2e-8f) return a;
    // From exactly 0 the shorter way round decides the sign: b = 10 gives 10, b = 350 gives -10.
    if (a == 0.0f) return (bp > 0 && bp < 180) ? bp : bp - 360.0f;
    // The same choice from a whole number of turns: a = 360 with b = 10 gives 370, with b = 350
    // gives 350.
    if (ap == 0.0f) return (bp > 0 && bp < 180) ? a + bp : a - 360.0f + bp;
    const float n = a / 360.0f;
    // b is a whole turn: the nearer one is taken, the lower from the first half of the turn (a =
    // 10 gives 0), the upper otherwise (a = 355 gives 360).
    if (std::fabs(bp) < 2e-5f) return ((ap > 0 && ap < 180) ? std::floor(n) : std::ceil(n)) * 360.0f;
    // Upwards across the top: a = 355 and b = 5 have ceil(355 / 360) = 1 and give 365.
    if (ap > 350 && ap < 360 && bp > 0 && bp < 10) return std::ceil(n) * 360.0f + bp;
    // Downwards across the top: a = 365 and b = 355 have floor(365 / 360) = 1 and give 360 - 360 +
    // 355 = 355.
    if (bp > 350 && bp < 360 && ap > 0 && ap < 10) return std::floor(n) * 360.0f - 360.0f + bp;
    // No crossing: b is placed in the turn a is in, so a = 400 and b = 50 give 410.
    return std::floor(n) * 360.0f + bp;
}

// The order of the entries is part of the contract: ApplyPathType takes the chosen index as the
// curve type, and OnPopupChosen knows this menu by its three entries and the leading "Linear". The
// entry of the current type c gets id 0, the others 1.
PopupContent TextTransformCtrl::PathTypeMenu(int c) {
    PopupContent menu;
    menu.id = 2;
    for (const auto& [name, type] :
         {std::pair{"Linear", 0}, std::pair{"Curve", 1}, std::pair{"Auto Curve", 2}}) {
        PopupContent entry;
        entry.id = c != type ? 1 : 0;
        entry.name = name;
        menu.children.push_back(entry);
    }
    return menu;
}

// ---- frame and handles ----------------------------------------------------------------------------

void TextTransformCtrl::UpdateFrame() {
    Lock lock(Mutex());
    mFrame.Update(*this, true, true);
}

PairF TextTransformCtrl::ScreenToText(PairF point) {
    Lock lock(Mutex());
    return mFrame.ScreenToFrame(*this, point);
}

PairF TextTransformCtrl::TextToScreen(PairF point) {
    Lock lock(Mutex());
    return mFrame.FrameToScreen(*this, point);
}

// Rebuilds all seven points from mGeometry and mFrame, in frame space and on screen. ApplyMove
// starts from the pivot stored here, so this has to run after each change of the geometry.
void TextTransformCtrl::UpdateHandles() {
    Lock lock(Mutex());
    const double b = mFrame.aspect;
    const PairF pivot = TurnPivot(mGeometry, b, 0.0005);
    mPoints[0] = Pt(b * mGeometry.x, mGeometry.y);
    mPoints[1] = pivot;
    const double hw = b * mGeometry.width / 2, hh = mGeometry.height / 2;
    const double px = pivot.x.value, py = pivot.y.value;
    // Points are laid out around the pivot as if the text stood upright, then turned together by
    // its angle.
    auto turn = [&](double x, double y) { return RotateAboutPoint(Pt(x, y), pivot, mGeometry.angle); };
    // Frame space runs up: the handle stands above the top edge, clear of the text, as far to the eye
    // on a dense screen.
    mPoints[2] = turn(px, py + hh + 100.0 * GetPixelRatio() / mFrame.sy);
    // The corners run round the frame from the top left (3) over the top right and bottom right to
    // the bottom left (6). kOpposite and the side lengths taken in ApplyResize depend on this
    // order.
    mPoints[3] = turn(px - hw, py + hh);
    mPoints[4] = turn(px + hw, py + hh);
    mPoints[5] = turn(px + hw, py - hh);
    mPoints[6] = turn(px - hw, py - hh);
    for (size_t i = 0; i < mPoints.size(); ++i) mScreenPoints[i] = TextToScreen(mPoints[i]);
}

// Turns the point back about the pivot and compares it with the upright box, which is simpler than
// testing against turned edges. The border counts as outside, so a text without width or height
// contains nothing.
bool TextTransformCtrl::IsInsideText(PairF p) {
    Lock lock(Mutex());
    const double b = mFrame.aspect;
    const PairF pivot = TurnPivot(mGeometry, b, 0.001);
    // Turning on by 360 - angle equals turning back by the angle: 30 becomes 330. An angle of 360
    // leaves nothing to undo and skips the turn.
    const double undo = 360.0 - mGeometry.angle;
    if (std::fabs(undo) >= 2e-5) p = RotateAboutPoint(p, pivot, undo);
    const double hw = b * mGeometry.width / 2, hh = mGeometry.height / 2;
    return std::fabs(p.x.value - pivot.x.value) < hw && std::fabs(p.y.value - pivot.y.value) < hh;
}

// Takes a point in frame space and reads the handles from mPoints, so it answers for the geometry
// of the last UpdateHandles.
int TextTransformCtrl::HitTest(PairF p) {
    Lock lock(Mutex());
    if (!TextEffect()) return kNone;
    const float radius = HitRadius();
    // Handles are tried before the inside of the text, since the corner areas overlap it;
    // otherwise a press just inside a corner would move the text instead of resizing it.
    for (int kind = 2; kind <= 6; ++kind) {
        const PairF& h = mPoints[kind];
        // Differences are scaled to pixels before they are measured, so the radius covers the same
        // area on screen whatever the size of the view.
        const double dx = mFrame.sx * (h.x.value - p.x.value), dy = mFrame.sy * (h.y.value - p.y.value);
        // The rotate handle gets a larger area: a radius of 7 becomes 10.5.
        const double r = kind == kRotate ? radius * 1.5 : radius;
        if (std::sqrt(dx * dx + dy * dy) < r) return kind;
    }
    return IsInsideText(p) ? kMove : kNone;
}

// Answers for the rotate handle and the corners, not for the inside of the text, and says no while
// a drag is running.
bool TextTransformCtrl::HasHandleAt(PairF point) {
    Lock lock(Mutex());
    if (!IsInteractive() || mDragMode != kNone || !TextEffect() || !IsTargetInHostList()) return false;
    const int kind = HitTest(ScreenToText(point));
    return kind >= kRotate && kind <= 6;
}

// ---- binding and drag state -----------------------------------------------------------------------

void TextTransformCtrl::BindEffect(const std::shared_ptr<Effect>& effect) {
    Lock lock(Mutex());
    // A drag still open on the effect bound before ends without keeping its edit.
    if (mEditOpen || mSelectedControl) Cancel();
    // Must follow the cancel: Cancel writes the start geometry through TextEffect(), which names
    // the new effect from here on.
    SetEffect(effect);
    ResetDrag();
    UpdateFrame();
    RefreshPath();
    // Back to defaults first, so that binding something other than a text effect leaves no
    // geometry of the previous text behind.
    mGeometry = TextGeometry();
    if (auto text = TextEffect()) text->GetTransform(mGeometry, CurrentTime());
    mStartGeometry = mGeometry;
    // Comes last because it needs both the frame and the geometry read above.
    UpdateHandles();
}

// Clears the pointer state and the guide lines. It does not close an edit opened on the effect,
// nor does it touch the hints; Cancel and CommitDrag deal with the edit.
void TextTransformCtrl::ResetDrag() {
    Lock lock(Mutex());
    // A control point still under edit gives its edit up: a later press must not drag it.
    if (mSelectedControl && mPath && mPath->IsEditing()) mPath->EndEdit(false);
    mSelectedControl.reset();
    mPressed = false;
    mCtrlHeld = false;
    mAltHeld = false;
    mDragMode = kNone;
    mPressPoint = PairF();
    mLastPoint = PairF();
    mLastPointer = PairF();
    mSelectedKeyPoint.reset();
    mGuideSegments.clear();
}

void TextTransformCtrl::Cancel() {
    Lock lock(Mutex());
    auto text = TextEffect();
    if (mEditOpen) {
        mEditOpen = false;
        if (text) {
            // Not kept: the effect rolls its edit back; the start geometry is written for effects whose
            // edit holds less than the geometry.
            text->EndControl(false);
            text->SetTransform(mStartGeometry, CurrentTime());
            text->NotifyChanged();
        }
        // Restored even when no text effect is left, so that the handles return to where the drag
        // began.
        mGeometry = mStartGeometry;
        UpdateHandles();
        RequestRepaint();
    }
    // Noted before ResetDrag, which clears mSelectedControl.
    const bool controlDrag = mSelectedControl != nullptr;
    ResetDrag();
    // A control point drag has changed mPath and not yet handed it to the effect, so reading the
    // effect's path again drops the dragged shape.
    if (controlDrag) RefreshPath();
    if (mHintMode != kNone) ClearHints();
}

// Keeps the state that the drag rules measure from and that Cancel returns to. UpdateHandles must
// have run for the current geometry, as mStartPoints is copied from its result.
void TextTransformCtrl::BeginDrag(const std::shared_ptr<TextEffectBase>& effect) {
    effect->GetTransform(mGeometry, CurrentTime());
    mStartGeometry = mGeometry;
    mStartPoints = mPoints;
    effect->BeginControl();
    mEditOpen = true;
    // Set by ApplyDrag. As long as it is false, CommitDrag asks the effect not to keep the edit.
    mMoved = false;
}

void TextTransformCtrl::CommitDrag(const std::shared_ptr<TextEffectBase>& effect, const TimeKey& time) {
    mEditOpen = false;
    // A click that moved nothing leaves no step in the undo history.
    std::shared_ptr<EffectCopyCmd> command = effect->EndControl(mMoved);
    if (command) {
        PushCommand(command);
    } else if (mMoved) {
        // The text was moved but no command came back to undo it with, so the start geometry is
        // written back.
        effect->SetTransform(mStartGeometry, time);
    }
}

// mouseMove calls this for each hover, so the host is told only when the kind changes.
void TextTransformCtrl::ShowHints(int kind) {
    if (kind == mHintMode) return;
    mHintMode = kind;
    NotifyHost(std::vector<ControllerHint>(DragHints(kind)));
}

// Notifies the host without comparing, also when no hint is shown; Cancel therefore checks
// mHintMode first.
void TextTransformCtrl::ClearHints() {
    mHintMode = kNone;
    NotifyHost({});
}

// ---- drag rules -----------------------------------------------------------------------------------

void TextTransformCtrl::ApplyDrag(PairF p) {
    // Kept so that a rule giving a non-finite result can be undone as a whole, not field by field.
    const TextGeometry before = mGeometry;
    switch (mDragMode) {
        case kMove:
            ApplyMove(p);
            break;
        case kRotate:
            ApplyRotate(p);
            break;
        case 3:
        case 4:
        case 5:
        case 6:
            ApplyResize(p, mDragMode);
            break;
        default:
            break;
    }
    // No rule may leave a non-finite value for the effect to store.
    if (!Finite(mGeometry)) mGeometry = before;
    // This is the snapped point; the raw pointer goes to mLastPointer in mouseMove. ApplyMove
    // takes its step from here, so it must be the place the text was really moved to.
    mLastPoint = p;
    // Set even if the rule left the geometry as it was, for instance at the minimum size.
    mMoved = true;
}

// The inverse of TurnPivot: stores the position that, turned about the anchor, lands on the wanted
// pivot. With aspect 2, anchor (0.25, 0.5) and anchor angle 180, the anchor lies at (0.5, 0.5) in
// frame space; a pivot of (0.7, 0.5) turns back to (0.3, 0.5) and is stored as x = 0.15, y = 0.5.
void TextTransformCtrl::PlacePivot(PairF pivot) {
    const double b = mFrame.aspect;
    const PairF A = Pt(b * mGeometry.anchorX, mGeometry.anchorY);
    // At the anchor a turn would change nothing, so the pivot is stored directly, as it is for an
    // anchor angle of practically zero.
    const bool atAnchor =
        std::fabs(pivot.x.value - A.x.value) < 0.001 && std::fabs(pivot.y.value - A.y.value) < 0.001;
    if (!atAnchor && std::fabs(mGeometry.anchorAngle) >= 0.0001f) {
        pivot = RotateAboutPoint(pivot, A, -mGeometry.anchorAngle);
    }
    mGeometry.x = static_cast<float>(pivot.x.value / b);
    mGeometry.y = static_cast<float>(pivot.y.value);
}

// Adds the step since the last applied point to the current pivot. If UpdateHandles were left out
// between two moves, mPoints[1] would be stale and the earlier step would be lost.
void TextTransformCtrl::ApplyMove(PairF p) {
    const double b = mFrame.aspect;
    const PairF delta = Sub(p, mLastPoint);
    PlacePivot(Add(delta, mPoints[1]));
    // With mAltHeld the motion path is shifted by the same step. Path positions are fractions of
    // the frame, hence the division of x by the aspect, and the effect gets the curve only if
    // OffsetValues reports success.
    if (mAltHeld && mPath) {
        auto text = TextEffect();
        if (text && mPath->OffsetValues(Pt(delta.x.value / b, delta.y.value)))
            text->SetPathCurve(mPath.get());
    }
}

void TextTransformCtrl::ApplyRotate(PairF p) {
    // The pointer's travel is added to the handle's start position, so a handle grabbed off its
    // middle does not jump to the pointer.
    const PairF handle = Add(mStartPoints[2], Sub(p, mPressPoint));
    // The handle stands straight above the pivot at angle 0, where AngleOfPoints gives 90.
    const float g = static_cast<float>(AngleOfPoints(handle, mStartPoints[1]) + 270.0);
    // Keeps the count of whole turns: from 355, a g of 365 gives 365 and not 5.
    float h = ContinuousAngle(mGeometry.angle, g);
    // The start of the turn h lies in. floor also serves negative angles: -3 gives -360.
    const float l = std::floor(h / 360.0f) * 360.0f;
    // Catches quarter turns within 5 degrees. For h = 447, l is 360 and the remaining 87 snaps to
    // 90, giving 450. The entry 360 is needed for the end of a turn, so that 357 reaches 360.
    for (float right : {0.0f, 90.0f, 180.0f, 270.0f, 360.0f}) {
        if (std::fabs(h - l - right) <= 5.0f) {
            h = l + right;
            break;
        }
    }
    mGeometry.angle = h;
}

// Projects the pointer on the diagonal from the fixed point O to the grabbed corner C and takes
// the projected length as the new diagonal. Width and height follow from the diagonal's angle, so
// the proportions of the text are kept.
void TextTransformCtrl::ApplyResize(PairF p, int kind) {
    // The right-hand side, from corner 4 to 5. Distances between corners do not depend on the
    // turn, so a turned frame needs no extra step.
    const double side = Length(Sub(mStartPoints[5], mStartPoints[4]));
    const double diagonal = Length(Sub(mStartPoints[6], mStartPoints[4]));
    // A frame without a diagonal gives no direction to resize along; its size stays.
    if (!(diagonal > 0.0)) return;
    // Rounding can lift the quotient just above 1, where asin gives NaN; the clamp prevents that.
    // A frame 0.4 wide and 0.3 high has a diagonal of 0.5 and f of about 36.87 degrees.
    const double f = std::asin(std::clamp(side / diagonal, 0.0, 1.0)) * 180.0 / kPiD;
    // Measured from the press's frame, not the one the last move left, so each move gives the size
    // for where the pointer is: the grabbed corner lands under it. The frame is pinned at the
    // opposite corner, or with Ctrl at its middle, which then stands for half the diagonal.
    const PairF C = mStartPoints[kind];
    const PairF O = mCtrlHeld ? mStartPoints[1] : mStartPoints[kOpposite[kind]];
    // From the middle the corner is half a diagonal away, so with Ctrl a projection of 0.5 stands
    // for a diagonal of 1.
    const double reach = mCtrlHeld ? 2.0 : 1.0;
    const PairF d = Sub(C, O), m = Sub(p, O);
    const double ld = Length(d), lm = Length(m);
    if (!(ld > 0.0)) return;
    // A pointer practically on O gives 0 and hence a width of 0, for which the size is left alone
    // below.
    const double projection = ld * lm < 2e-6 ? 0.0 : (d.x.value * m.x.value + d.y.value * m.y.value) / ld;
    const double A = reach * projection;
    const double radians = f * kPiD / 180.0;
    // Continuing with the 0.4 by 0.3 frame, A = 1 gives 0.8 across and 0.6 up. The width is
    // divided by the aspect because it is stored as a fraction of the frame's width. fabs keeps
    // the size positive when the pointer passes O.
    const double w = std::fabs(std::cos(radians) * A) / mFrame.aspect;
    const double H = std::fabs(std::sin(radians) * A);
    // Judged by the size before this move. The minimum set below, 0.01988, is itself under 0.022,
    // so once it is reached further shrinking changes nothing until the new size is large enough
    // again.
    const bool tiny = mGeometry.width < 0.022f || mGeometry.height < 0.022f;
    if (w < 0.02) {
        if (tiny || !(w > 0.0)) return;
        mGeometry.width = 0.01988f;
        // The height is scaled by the same factor as the width to keep the proportions: w = 0.01
        // and H = 0.03 become 0.01988 and 0.05964.
        mGeometry.height = static_cast<float>(0.01988 / w * H);
    } else if (H < 0.02) {
        if (tiny || !(H > 0.0)) return;
        mGeometry.height = 0.01988f;
        mGeometry.width = static_cast<float>(0.01988 / H * w);
    } else {
        mGeometry.width = static_cast<float>(w);
        mGeometry.height = static_cast<float>(H);
    }
    if (mCtrlHeld) {
        // Set again even though the middle should not move: Ctrl can be pressed during a drag,
        // after earlier moves around the opposite corner have shifted it.
        PlacePivot(mStartPoints[1]);
        return;
    }
    // The middle lies half the new diagonal from the pinned corner, on the pointer's side of it.
    const double half = std::hypot(mFrame.aspect * mGeometry.width, mGeometry.height) / 2.0;
    // Taken from the size really stored, which differs from the projection at the minimum. With O
    // at (0, 0), d = (0.4, 0.3) and a new diagonal of 1, half is 0.5 and ld is 0.5, so the middle
    // lies at (0.4, 0.3). Beyond O the sign flips and the frame lies on the other side.
    const double toward = projection < 0.0 ? -half / ld : half / ld;
    PlacePivot(Pt(O.x.value + d.x.value * toward, O.y.value + d.y.value * toward));
}

// ---- snapping -------------------------------------------------------------------------------------

std::vector<FloatPoint> TextTransformCtrl::CollectGuides() {
    return mFrame.RefLineGuides(*this);
}

// Appends the touched guides as screen lines for Paint. It does not clear the list; SnapMove and
// SnapResize do so first.
void TextTransformCtrl::StoreGuideSegments(const std::vector<FloatPoint>& guides,
                                           const std::vector<int>& hits) {
    for (int index : hits) {
        if (index < 0 || index >= static_cast<int>(guides.size())) continue;
        const FloatPoint& g = guides[index];
        PairF a, b;
        // A negative x marks a horizontal guide at height y, drawn over the whole width of the
        // frame; otherwise the guide is vertical at x, from 0 to 1.
        if (g.x < 0.0f) {
            a = TextToScreen(Pt(0.0, g.y));
            b = TextToScreen(Pt(mFrame.aspect, g.y));
        } else {
            a = TextToScreen(Pt(g.x, 0.0));
            b = TextToScreen(Pt(g.x, 1.0));
        }
        mGuideSegments.push_back({static_cast<float>(a.x.value), static_cast<float>(a.y.value),
                                  static_cast<float>(b.x.value), static_cast<float>(b.y.value)});
    }
}

// Returns the pointer shifted so that a corner or the middle of the text meets a guide, or p
// itself when nothing is near. Clearing the segments first makes a guide line vanish as soon as
// the text leaves it.
PairF TextTransformCtrl::SnapMove(PairF p) {
    mGuideSegments.clear();
    const std::vector<FloatPoint> guides = CollectGuides();
    // The whole travel since the press is applied to the start points. Working from the text as
    // already snapped would let the corrections of earlier moves add up.
    const PairF shift = Sub(p, mPressPoint);
    std::vector<FloatPoint> points;
    for (int index : {3, 6, 4, 5, 1}) points.push_back(ToFloat(Add(mStartPoints[index], shift)));
    FloatPoint offset;
    const std::vector<int> hits = SnapPointsToGuides(guides, points, mSnapThreshold, offset);
    if (hits.empty()) return p;
    StoreGuideSegments(guides, hits);
    return Pt(p.x.value - offset.x, p.y.value - offset.y);
}

// Like SnapMove, but the correction runs along the diagonal, since ApplyResize uses just the
// pointer's projection on it. The opposite corner also serves with Ctrl held, as the middle lies
// on the same line.
PairF TextTransformCtrl::SnapResize(PairF p) {
    mGuideSegments.clear();
    // Other modes have no corner, and their values must not reach the array lookups below.
    if (mDragMode < 3 || mDragMode > 6) return p;
    const std::vector<FloatPoint> guides = CollectGuides();
    FloatPoint offset;
    const std::vector<int> hits =
        SnapAlongLineToGuides(guides, ToFloat(p), ToFloat(mStartPoints[mDragMode]),
                              ToFloat(mStartPoints[kOpposite[mDragMode]]), mSnapThreshold, offset);
    if (hits.empty()) return p;
    StoreGuideSegments(guides, hits);
    return Pt(p.x.value - offset.x, p.y.value - offset.y);
}

// ---- pointer and keys -----------------------------------------------------------------------------

bool TextTransformCtrl::mousePress(PairF point, int button, int modifiers, MouseShape& shape) {
    // A unique_lock, because the mutex is released before ChooseBlock at the end.
    std::unique_lock<std::recursive_mutex> lock(Mutex());
    if (!IsInteractive()) return false;
    ResetDrag();
    if (button == 2) {
        UpdateFrame();
        const PairF p = ScreenToText(point);
        PopupContent menu;
        menu.id = 2;
        PopupContent remove;
        remove.id = 2;
        remove.name = "Remove Text";
        // "Remove Text" is flagged 1 only with the pointer inside the text, while the entry for
        // all text is flagged 1 in either case.
        remove.flag = IsInsideText(p) ? 1 : 0;
        PopupContent clear;
        clear.id = 2;
        clear.name = "Clear All Text";
        clear.flag = 1;
        menu.children = {remove, clear};
        ShowPopup(menu);
        return false;
    }
    auto text = TextEffect();
    if (text && IsTargetInHostList()) {
        RequestUpdate();
        // Has to come before the hit tests: it loads the key points they search and clears
        // mSelectedControl, which HitControlPoint sets.
        RefreshPath();
        UpdateFrame();
        const PairF p = ScreenToText(point);
        const int k = HitKeyPoint(p, 0.02f);
        TimeKey time = CurrentTime();
        // Key points win over control points; the latter are tried only when no key point was hit.
        if (k < 0) {
            HitControlPoint(p);
        } else {
            mSelectedKeyPoint = mKeyPoints[k];
            // The key point's own time is used from here and the playhead is sent there, so the
            // geometry read below belongs to that key point.
            time = mSelectedKeyPoint->GetTime();
            SeekTo(ToPlayTime(GetTarget(), time));
        }
        // Read again after a possible seek, so that the handles are not built on the frame of the
        // earlier time.
        UpdateFrame();
        text->GetTransform(mGeometry, time);
        UpdateHandles();
        mPressed = true;
        mCtrlHeld = (modifiers & 1) != 0;
        mAltHeld = (modifiers & 2) != 0;
        // All three start equal. A release at the same spot then finds no difference from
        // mLastPointer and applies nothing.
        mPressPoint = mLastPoint = mLastPointer = p;
        // A key point is moved even if a handle of the text lies under the pointer.
        mDragMode = k >= 0 ? kMove : HitTest(p);
        // Taken once for each press, so the snapping distance stays the same during the drag.
        mSnapThreshold = TextCtrlFrame::SnapThreshold(*this);
        // A control point drag runs on mPath without a drag mode and without an open edit on the
        // effect; EndControlDrag opens and closes that edit at the release.
        if (mSelectedControl && mPath) {
            mDragMode = kNone;
            mPath->BeginEdit(mSelectedControl, false);
            shape.shape = 12;
            return true;
        }
        if (mDragMode != kNone) {
            shape.shape = CursorFor(mDragMode);
            BeginDrag(text);
            RequestRepaint();
            return true;
        }
        shape.shape = 0;
        // Nothing was hit, so Paint may go on reading the geometry from the effect.
        mPressed = false;
    }
    // Released before the block choice, so that this call does not hold the mutex while it runs.
    // This point is reached by a press that hit nothing and when no text effect can be edited.
    lock.unlock();
    ChooseBlock(point);
    return false;
}

bool TextTransformCtrl::mouseMove(PairF point, int button, int modifiers, MouseShape& shape) {
    Lock lock(Mutex());
    if (!IsInteractive() || button == 2) return false;
    const PairF p = ScreenToText(point);
    mCtrlHeld = (modifiers & 1) != 0;
    mAltHeld = (modifiers & 2) != 0;
    if (mSelectedControl && mPath) {
        // The path stores fractions of the frame, so x goes back from aspect units to 0 to 1.
        PairF position = Pt(p.x.value / mFrame.aspect, p.y.value);
        mPath->MoveEditPoint(position, mCtrlHeld ? 1 : 0);
        RefreshPathPoints();
        RequestRepaint();
        return true;
    }
    // Without a drag this is a hover: cursor and hints follow what lies under the pointer, and
    // false leaves the event unclaimed.
    if (mDragMode == kNone) {
        const int k = HitTest(p);
        ShowHints(k);
        shape.shape = CursorFor(k);
        return false;
    }
    auto text = TextEffect();
    if (!text) return false;
    shape.shape = CursorFor(mDragMode);
    PairF q = p;
    if (mDragMode == kMove) q = SnapMove(p);
    if (mDragMode >= 3 && mDragMode <= 6) q = SnapResize(p);
    ApplyDrag(q);
    // The unsnapped pointer, kept so that the release can tell whether it arrived at a new place.
    mLastPointer = p;
    text->SetTransform(mGeometry, CurrentTime());
    UpdateHandles();
    // Follows SetTransform, because a changed position can also change the motion path that is
    // read from the effect here.
    RefreshPath();
    text->NotifyChanged();
    RequestRepaint();
    return true;
}

bool TextTransformCtrl::mouseRelease(PairF point, int button, int modifiers, MouseShape& shape) {
    Lock lock(Mutex());
    if (!IsInteractive()) return false;
    const PairF p = ScreenToText(point);
    shape.shape = 0;
    auto text = TextEffect();
    if (button == 2) {
        if (mSelectedKeyPoint && ShowPathTypeMenu(p)) {
            mSelectedKeyPoint.reset();
            return true;
        }
        return false;
    }
    if (mSelectedControl && mPath) {
        if (text) {
            // EndControlDrag needs the effect to write the curve to; without one, ResetDrag gives
            // up the point's edit.
            EndControlDrag(text);
        } else {
            ResetDrag();
        }
        return true;
    }
    if (mDragMode == kNone || !text) {
        ResetDrag();
        return false;
    }
    mCtrlHeld = (modifiers & 1) != 0;
    mAltHeld = (modifiers & 2) != 0;
    const TimeKey time = CurrentTime();
    // Applies the drag once more only if the pointer has moved since the last move. Without this
    // test a plain click would run ApplyDrag, set mMoved and leave a step in the undo history.
    if (!(p.x.value == mLastPointer.x.value && p.y.value == mLastPointer.y.value)) {
        PairF q = p;
        if (mDragMode == kMove) q = SnapMove(p);
        if (mDragMode >= 3 && mDragMode <= 6) q = SnapResize(p);
        ApplyDrag(q);
        text->SetTransform(mGeometry, time);
        UpdateHandles();
    }
    CommitDrag(text, time);
    ClearHints();
    ResetDrag();
    RefreshPathPoints();
    RequestRepaint();
    return true;
}

bool TextTransformCtrl::keyPress(PairF point, int key, int, MouseShape& shape) {
    Lock lock(Mutex());
    // During a drag the modifiers are taken from mouseMove, so the key matters just for the cursor
    // of an idle pointer.
    if (!IsInteractive() || key != kKeyControl || mDragMode != kNone || mPressed) return false;
    const PairF p = ScreenToText(point);
    UpdateFrame();
    shape.shape = CursorFor(HitTest(p));
    return true;
}

bool TextTransformCtrl::keyRelease(PairF point, int key, int, MouseShape& shape) {
    Lock lock(Mutex());
    if (!IsInteractive() || key != kKeyControl || mDragMode != kNone || mPressed) return false;
    shape.shape = CursorFor(HitTest(ScreenToText(point)));
    return false;
}

void TextTransformCtrl::OnPopup(PopupContent& popup) {
    // The host acts on "Remove Text" and "Clear All Text" itself.
    QueryHostList(popup);
}

// ---- motion path ----------------------------------------------------------------------------------

void TextTransformCtrl::RefreshPath() {
    // Loads the path afresh from the effect. An edit still open on the old curve is given up first
    // and the selected control point dropped, since both belong to the curve about to be replaced.
    Lock lock(Mutex());
    if (mSelectedControl && mPath && mPath->IsEditing()) mPath->EndEdit(false);
    mSelectedControl.reset();
    mPath.reset();
    mKeyPoints.clear();
    mSegments.clear();
    auto text = TextEffect();
    // mPath takes ownership of the returned curve. Changes made to it are handed to the effect
    // with SetPathCurve.
    if (text && text->HasPath()) mPath.reset(text->GetPathCurve());
    RefreshPathPoints();
}

// Re-reads the point lists from the curve already held, for use after mPath was changed in place;
// RefreshPath would replace the curve. Without a path both lists end up empty.
void TextTransformCtrl::RefreshPathPoints() {
    Lock lock(Mutex());
    mKeyPoints.clear();
    mSegments.clear();
    if (!mPath) return;
    mKeyPoints = mPath->GetKeyPoints();
    mSegments = mPath->GetCurvePoints();
}

// p and r are in frame space, so unlike the handles' radius this one grows on screen with the
// view. Where key points overlap, the first in the list is taken; -1 means none is near.
int TextTransformCtrl::HitKeyPoint(PairF p, float r) {
    Lock lock(Mutex());
    for (size_t i = 0; i < mKeyPoints.size(); ++i) {
        const PairF k = mKeyPoints[i]->GetPos();
        if (std::hypot(k.x.value * mFrame.aspect - p.x.value, k.y.value - p.y.value) < r)
            return static_cast<int>(i);
    }
    return -1;
}

// Selects the first control point within 0.02 of p. A miss leaves mSelectedControl as it was, so
// the caller clears it beforehand.
void TextTransformCtrl::HitControlPoint(PairF p) {
    Lock lock(Mutex());
    if (!mPath) return;
    for (const auto& segment : mSegments) {
        const auto [first, second] = segment->GetControlPoints();
        for (const auto& control : {first, second}) {
            // A segment can lack a control point on either side.
            if (!control) continue;
            const PairF c = control->GetPos();
            if (std::hypot(c.x.value * mFrame.aspect - p.x.value, c.y.value - p.y.value) < 0.02) {
                mSelectedControl = std::dynamic_pointer_cast<BezierPoint>(control);
                // The search goes on if the point found is not a BezierPoint.
                if (mSelectedControl) return;
            }
        }
    }
}

// Needs a path and an open point edit. The edit is closed first, so the curve holds the final
// position when the effect receives it, and SetPathCurve lies between BeginControl and EndControl
// so that the command covers it.
void TextTransformCtrl::EndControlDrag(const std::shared_ptr<TextEffectBase>& text) {
    mPath->EndEdit(true);
    text->BeginControl();
    text->SetPathCurve(mPath.get());
    std::shared_ptr<EffectCopyCmd> command = text->EndControl(true);
    // Dropped before ResetDrag, whose own handling of a selected control point gives the edit up
    // instead of keeping it.
    mSelectedControl.reset();
    RefreshPathPoints();
    ResetDrag();
    ClearHints();
    if (command) PushCommand(command);
    text->NotifyChanged();
    RequestRepaint();
}

// The mutex is released while the host is asked, since the answer may take as long as a menu stays
// open. The local shared pointer keeps the key point alive even if the lists are reloaded
// meanwhile.
bool TextTransformCtrl::ShowPathTypeMenu(PairF p) {
    std::unique_lock<std::recursive_mutex> lock(Mutex());
    const int k = HitKeyPoint(p, 0.02f);
    if (k < 0) return false;
    const std::shared_ptr<BezierPoint> key = mKeyPoints[k];
    const PopupContent menu = PathTypeMenu(key->GetCurveType());
    // Stored before the question is asked, so that OnPopupChosen finds it if the choice arrives
    // later.
    mMenuKeyPoint = key;
    lock.unlock();
    const std::vector<int> answer = QueryHostList(menu);
    lock.lock();
    // An empty answer: the host shows the menu later and hands the choice to OnPopupChosen.
    if (answer.empty()) return false;
    mMenuKeyPoint.reset();
    return ApplyPathType(key, answer);
}

void TextTransformCtrl::OnPopupChosen(const PopupContent& popup, const std::vector<int>& path) {
    Lock lock(Mutex());
    const bool pathMenu = popup.children.size() == 3 && popup.children[0].name == "Linear";
    // Taken out whichever menu was answered, so a key point left from one menu cannot be applied
    // to a later one.
    const std::shared_ptr<BezierPoint> key = std::move(mMenuKeyPoint);
    mMenuKeyPoint.reset();
    if (!pathMenu || !key) return;
    // The path may have been read again meanwhile: the key point is found again by its time.
    for (const auto& candidate : mKeyPoints) {
        if (candidate->GetTime() == key->GetTime()) {
            ApplyPathType(candidate, path);
            return;
        }
    }
}

bool TextTransformCtrl::ApplyPathType(const std::shared_ptr<BezierPoint>& key,
                                      const std::vector<int>& answer) {
    // Only an answer of exactly two indices (the menu, then the entry) counts.
    if (answer.size() != 2) return false;
    // The index of the entry is the curve type, by the order set in PathTypeMenu.
    const int type = answer.back();
    auto text = TextEffect();
    if (type < 0 || type > 2 || !text || !mPath) return false;
    // The move opened by the press that selected the key point has changed nothing yet: it gives way
    // to the menu's own edit.
    if (mEditOpen) {
        mEditOpen = false;
        text->EndControl(false);
    }
    text->BeginControl();
    // The order matters: the held curve is changed first, then handed over while the effect's edit
    // is open, so that the change becomes one undoable command.
    mPath->SetKeyPointCurveType(key, type);
    RefreshPathPoints();
    text->SetPathCurve(mPath.get());
    std::shared_ptr<EffectCopyCmd> command = text->EndControl(true);
    if (command) PushCommand(command);
    text->NotifyChanged();
    RequestRepaint();
    return true;
}

// ---- painting -------------------------------------------------------------------------------------

void TextTransformCtrl::Paint(TimeKey) {
    Lock lock(Mutex());
    auto text = TextEffect();
    if (!IsVisible() || !text || !IsTargetInHostList()) return;
    // When idle, the control follows the effect, so changes made elsewhere show up. With the
    // button down mGeometry is the running value of the drag and is left alone.
    if (!mPressed) {
        UpdateFrame();
        text->GetTransform(mGeometry, CurrentTime());
        UpdateHandles();
    }
    const PairF canvas = GetCanvasSize();
    const double W = canvas.x.value, H = canvas.y.value;
    const ValueKey zoom = GetZoom();
    // Without a GL context the guide lines are skipped, but the frame is still drawn.
    if (GLPainter* gl = GetGLContext()) {
        for (const Segment& s : mGuideSegments) {
            gl->RenderLine(Pt(s.x0, s.y0), Pt(s.x1, s.y1), zoom, ValueKey(0.0), ColorRGBA{0, 1, 1, 1},
                           canvas);
        }
    }
    // Screen points are fractions of the canvas. They are converted to pixels before lengths are
    // taken, or a canvas that is not square would distort them.
    auto scaled = [&](int i) { return Pt(mScreenPoints[i].x.value * W, mScreenPoints[i].y.value * H); };
    CtrlPainter& painter = GetPainter();
    painter.Begin(zoom);
    // Flipping one axis mirrors the view and reverses the sense of turning; flipping both does
    // not.
    const double s = (mFrame.flipX != mFrame.flipY) ? -1.0 : 1.0;
    // An angle of 30 in an unturned frame gives 330 degrees, or 390 with one axis flipped, passed
    // on in radians.
    const double D = (360.0 - s * (mGeometry.angle - mFrame.frameAngle)) * kPiD / 180.0;
    const double width = Length(Sub(scaled(6), scaled(5)));
    const double height = Length(Sub(scaled(3), scaled(6)));
    // Also false for NaN, so a frame without a usable size is not drawn.
    if (width > 0 && height > 0) {
        // The midpoint of the diagonal from corner 4 to 6, which is the middle of the frame at any
        // turn.
        const PairF centre =
            Pt((scaled(4).x.value + scaled(6).x.value) / 2, (scaled(4).y.value + scaled(6).y.value) / 2);
        painter.DrawTextFrame(centre, Pt(width, height), ValueKey(D));
    }
    const PairF handle = scaled(2);
    // Checked apart from the frame, so that a handle without a finite position is left out on its
    // own.
    if (std::isfinite(handle.x.value) && std::isfinite(handle.y.value))
        painter.DrawRotateHandle(handle, ValueKey(D));
    painter.End();
}

// ---- block choice ---------------------------------------------------------------------------------

bool TextTransformCtrl::ContainsBlockPoint(const std::shared_ptr<void>& target,
                                           const std::shared_ptr<Effect>& effect, const PairF& point) {
    // Works from the given target and effect in pixel units instead of mFrame and mGeometry, so it
    // can be asked about a block other than the bound one.
    Lock lock(Mutex());
    if (!std::dynamic_pointer_cast<TextEffectBase>(effect)) return false;
    const PairF scale = GetPixelScale();
    const int W = scale.x.ToInt(), H = scale.y.ToInt();
    std::shared_ptr<TextEffectBase> text;
    if (const std::shared_ptr<IBlockAttribute> block = GetBlocks(target)) {
        // The first text effect found counts, with "VideoAttribute" searched before
        // "TextAttribute". If the block holds none, the effect passed in is used.
        for (const char* name : {"VideoAttribute", "TextAttribute"}) {
            const std::shared_ptr<MediaAttribute> attribute = block->GetAttribute(name);
            if (!attribute) continue;
            for (const auto& [group, effects] : attribute->GetEffectGroups()) {
                for (const auto& candidate : effects) {
                    text = std::dynamic_pointer_cast<TextEffectBase>(candidate);
                    if (text) break;
                }
                // Each loop needs its own exit; otherwise a later group could overwrite the effect
                // found, even with null.
                if (text) break;
            }
            if (text) break;
        }
    }
    if (!text) text = std::dynamic_pointer_cast<TextEffectBase>(effect);
    TextGeometry g;
    text->GetTransform(g, ConvertTime(target, 1));
    const PairF centre = Pt(W * g.x, H * g.y);
    // Brings the angle into 0 to 360 and turns the point the opposite way: -30 becomes 330 and
    // gives a turn of 30.
    const double turn = 360.0 - std::fmod(g.angle + 3600.0, 360.0);
    const PairF q = RotateAboutPoint(Pt(point.x.value * W, point.y.value * H), centre, turn);
    // Here the border belongs to the text, unlike in IsInsideText.
    return std::fabs(q.x.value - centre.x.value) <= W * g.width / 2.0 &&
           std::fabs(q.y.value - centre.y.value) <= H * g.height / 2.0;
}

// ---- state ----------------------------------------------------------------------------------------

int TextTransformCtrl::GetDragMode() {
    Lock lock(Mutex());
    return mDragMode;
}

// Covers both kinds of drag: a control point drag has no open edit on the effect, and its drag
// mode is kNone.
bool TextTransformCtrl::IsBusy() {
    Lock lock(Mutex());
    return mEditOpen || mSelectedControl != nullptr;
}

bool TextTransformCtrl::IsPressed() {
    Lock lock(Mutex());
    return mPressed;
}

TextGeometry TextTransformCtrl::GetGeometry() {
    Lock lock(Mutex());
    return mGeometry;
}

std::array<PairF, 7> TextTransformCtrl::GetPoints() {
    Lock lock(Mutex());
    return mPoints;
}

std::array<PairF, 7> TextTransformCtrl::GetScreenPoints() {
    Lock lock(Mutex());
    return mScreenPoints;
}

std::vector<TextTransformCtrl::Segment> TextTransformCtrl::GetGuideSegments() {
    Lock lock(Mutex());
    return mGuideSegments;
}

// The list is a copy, but its key points are shared with the control.
std::vector<std::shared_ptr<BezierPoint>> TextTransformCtrl::GetKeyPoints() {
    Lock lock(Mutex());
    return mKeyPoints;
}

std::vector<std::shared_ptr<BezierCurve>> TextTransformCtrl::GetSegments() {
    Lock lock(Mutex());
    return mSegments;
}

std::shared_ptr<BezierPoint> TextTransformCtrl::GetSelectedKeyPoint() {
    Lock lock(Mutex());
    return mSelectedKeyPoint;
}

std::shared_ptr<BezierPoint> TextTransformCtrl::GetSelectedControl() {
    Lock lock(Mutex());
    return mSelectedControl;
}
