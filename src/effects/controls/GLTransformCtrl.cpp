/*
 * Edits a Transformer on the canvas. A press finds what lies under the pointer and opens a
 * continuous setting with StartFix, moves apply the change for the grabbed part, and the release
 * closes it in FinishFix, which pushes the resulting command. Pointer positions are turned into
 * block coordinates on entry, and Paint maps block coordinates to canvas pixels. mCurve is a copy
 * of the anchor position's curve: path edits change the copy and write it to the setting, while
 * frame edits change the setting and reload the copy. Mixing up these two directions would
 * overwrite one edit with the other.
 */
#include "src/effects/controls/GLTransformCtrl.h"

#include <cmath>

#include "src/model/effectmodel/EffectCopyCmd.h"
#include "src/model/effectmodel/Attribute/AttributeCurve/BezierCurve.h"
#include "src/model/effectmodel/Attribute/AttributeCurve/BezierPoint.h"
#include "src/model/effectmodel/Attribute/IAttributeCurve.h"
#include "src/effects/controls/CtrlPainter.h"
#include "src/effects/controls/CtrlTolerance.h"
#include "src/effects/controls/GLController.h"
#include "src/effects/geometry/Transformer/Transformer.h"
#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/MvpMatrices.h"

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

constexpr int kNoHandle = 12;
constexpr int kAnchorHandle = 8;
constexpr int kAnchorRotateHandle = 10;
constexpr int kCentreRotateHandle = 11;
constexpr int kMoveShape = 15;

// The modes follow what mouseMove finds under the pointer: 0 the frame's body, 1 a scale handle, 2
// the anchor or the selected key point, 3 the anchor's rotation handle, 4 another key point, 5 a
// curve control. Other modes have no hints.
std::vector<ControllerHint> MakeHints(int mode) {
    switch (mode) {
        case 0:
            return {{1, 1, "Move rect only"}, {2, 1, "Move all position keys"}};
        case 1:
            return {{1, 1, "Resize referring anchor"}, {2, 1, "Resize referring center"}};
        case 2:
            return {{1, 1, "Move anchor only"}};
        case 3:
            return {{1, 1, "Rotate with rect rotation"}};
        case 4:
            return {{0, 2, "Choose curve type"}};
        case 5:
            return {{0, 2, "Fixing bezier curve smoothly"}};
        default:
            return {};
    }
}

// Adds the pointer's travel from c to b to the start a. With a = 0.5, a press at 0.55 and the
// pointer at 0.6, the result is 0.55, so the grabbed item does not jump to the pointer.
PairF Plus(const PairF& a, const PairF& b, const PairF& c) {
    return PairF(ValueKey(a.x.value + b.x.value - c.x.value), ValueKey(a.y.value + b.y.value - c.y.value));
}

}  // namespace

GLTransformCtrl::GLTransformCtrl() = default;

GLTransformCtrl::~GLTransformCtrl() {
    // The transformer must not call back into a control that is gone.
    if (auto mapped = mMapped.lock()) mapped->SetFixCallbacks(nullptr, nullptr);
}

// Modes outside 0 to 5 share the empty list in slot 6. The lists are static, so the returned
// reference stays valid.
const std::vector<ControllerHint>& GLTransformCtrl::HintsOf(int mode) {
    static const std::vector<ControllerHint> lists[7] = {
        MakeHints(0), MakeHints(1), MakeHints(2), MakeHints(3), MakeHints(4), MakeHints(5), MakeHints(6)};
    return lists[(mode >= 0 && mode <= 5) ? mode : 6];
}

void GLTransformCtrl::SetHintMode(int mode) {
    Lock lock(Mutex());
    // Hovering sets the mode on move after move; the host hears only about a change.
    if (mode == mHintMode) return;
    mHintMode = mode;
    mSentHints = HintsOf(mode);
    NotifyHost(mSentHints);
}

int GLTransformCtrl::GetHintMode() {
    Lock lock(Mutex());
    return mHintMode;
}

std::vector<ControllerHint> GLTransformCtrl::GetSentHints() {
    Lock lock(Mutex());
    return mSentHints;
}

std::shared_ptr<Transformer> GLTransformCtrl::GetTransformer() {
    Lock lock(Mutex());
    return std::dynamic_pointer_cast<Transformer>(GetEffect());
}

void GLTransformCtrl::SetEffect(const std::shared_ptr<Effect>& effect) {
    Lock lock(Mutex());
    // The callbacks hold a bare `this`, so the transformer that had them loses them before another
    // is bound. mMapped is weak and does not keep a deleted transformer alive.
    if (auto mapped = mMapped.lock()) mapped->SetFixCallbacks(nullptr, nullptr);
    mMapped.reset();
    GLCtrlBase::SetEffect(effect);
    if (auto transformer = std::dynamic_pointer_cast<Transformer>(effect)) {
        transformer->SetFixCallbacks([this](const PairF& p) { return ScreenToWidget(p); },
                                     [this](const PairF& p) { return WidgetToScreen(p); });
        mMapped = transformer;
    }
}

void GLTransformCtrl::BindEffect(const std::shared_ptr<Effect>& effect) {
    Lock lock(Mutex());
    // Unbinding first means that an effect of another kind leaves the control without one.
    // ReloadCurve runs in either case, so no path of the former effect remains.
    SetEffect(nullptr);
    if (std::dynamic_pointer_cast<Transformer>(effect)) SetEffect(effect);
    ReloadCurve();
}

void GLTransformCtrl::Rebind() {
    Lock lock(Mutex());
    // The host's default control is given a target without an effect: it edits the target's transformer.
    std::shared_ptr<Effect> effect = GetEffect();
    if (!effect) effect = FindTransformer();
    BindEffect(effect);
}

// Gives the pixel size of the area the transformer works in: the viewport, reduced to the block's
// share when there is a block. An 800 by 600 viewport with a 0.5 by 0.5 block gives 400 by 300.
// The zoom is scaled by viewport over pixel width, so zoom 2 with 800 against 1600 becomes 1, in
// step with a size given in viewport units.
CanvasInfo GLTransformCtrl::CurrentCanvasInfo() {
    const PairF view = GetViewportSize();
    const PairF pixels = GetPixelScale();
    const double zoom = GetZoom().value;
    PairF size = view;
    PairF position, blockSize;
    ValueKey rotation;
    if (GetBlockTransform(position, blockSize, rotation)) {
        size = PairF(ValueKey(view.x.value * blockSize.x.value), ValueKey(view.y.value * blockSize.y.value));
    }
    const double scale = pixels.x.value != 0.0 ? zoom * view.x.value / pixels.x.value : zoom;
    return CanvasInfo(size.x.ToInt(), size.y.ToInt(), ValueKey(scale), ValueKey(-1.0));
}

double GLTransformCtrl::BlockRotationRadians() {
    PairF position, size;
    ValueKey rotation;
    if (!GetBlockTransform(position, size, rotation)) return 0.0;
    return rotation.value * kPi / 180.0;
}

// Undoes the block's placement on the canvas, so that hit tests and fixes can work as if the block
// were the whole canvas. The matrix works in -1 to 1, hence 0.75 goes in as 0.5 and the result is
// mapped back. Without a block, or when the result is not finite, the point comes back unchanged.
PairF GLTransformCtrl::ToBlockPoint(PairF point) {
    PairF position, size;
    ValueKey rotation;
    if (!GetBlockTransform(position, size, rotation)) return point;
    const PairF pixels = GetPixelScale();
    const CanvasInfo canvas(pixels.x.ToInt(), pixels.y.ToInt(), GetZoom(), GetAspectRatio());
    const MvpMatrices mvp = ComputeMvp(canvas, position, size, ValueKey(rotation.value * kPi / 180.0), false);
    const Mat4 inverse = Mat4Inverse(mvp.GetTransform());
    const Vec4 r = Mat4MulVec4(inverse, {static_cast<float>(2 * point.x.value - 1),
                                         static_cast<float>(2 * point.y.value - 1), -1.0f, 1.0f});
    if (!std::isfinite(r[0]) || !std::isfinite(r[1])) return point;
    return PairF(ValueKey((r[0] + 1.0) / 2.0), ValueKey((r[1] + 1.0) / 2.0));
}

// Goes the other way from ToBlockPoint and on to pixels: block to canvas, canvas to view, then
// times the canvas size. A view x of 0.25 on an 800-pixel canvas gives 200. Without a block the
// first step is left out.
PairF GLTransformCtrl::ToCanvasPixels(PairF point) {
    PairF position, size;
    ValueKey rotation;
    if (GetBlockTransform(position, size, rotation)) {
        const PairF pixels = GetPixelScale();
        const CanvasInfo canvas(pixels.x.ToInt(), pixels.y.ToInt(), GetZoom(), GetAspectRatio());
        const Mat4 m =
            ComputeMvp(canvas, position, size, ValueKey(rotation.value * kPi / 180.0), false).GetTransform();
        const Vec4 r = Mat4MulVec4(m, {static_cast<float>(2 * point.x.value - 1),
                                       static_cast<float>(2 * point.y.value - 1), 0.0f, 1.0f});
        point = PairF(ValueKey((r[0] + 1.0) / 2.0), ValueKey((r[1] + 1.0) / 2.0));
    }
    const PairF view = ScreenToWidget(point);
    const PairF canvasSize = GetCanvasSize();
    return PairF(ValueKey(view.x.value * canvasSize.x.value), ValueKey(view.y.value * canvasSize.y.value));
}

// Tests the effect passed in, which need not be the bound one. The point is used as given, so the
// caller must already have it in block coordinates.
bool GLTransformCtrl::ContainsBlockPoint(const std::shared_ptr<void>& target,
                                         const std::shared_ptr<Effect>& effect, const PairF& point) {
    auto transformer = std::dynamic_pointer_cast<Transformer>(effect);
    if (!transformer) return false;
    const TimeKey time = GetEditTime(target, transformer, transformer->GetAnchorPositionSetting());
    return transformer->ContainsPoint(time, CurrentCanvasInfo(), point);
}

// Opens the continuous setting that gathers a whole drag into one command, and hands the host's
// reference lines to the transformer for the drag. FinishFix must follow, or the setting stays
// open. Without a host both line lists are empty.
void GLTransformCtrl::StartFix() {
    Lock lock(Mutex());
    auto transformer = GetTransformer();
    if (!transformer) return;
    transformer->BeginContinuousSetting("gl rect push");
    std::vector<RefLine> horizontal, vertical;
    if (GLController* host = GetController()) host->GetRefLines(horizontal, vertical);
    transformer->StartPlayerFix(horizontal, vertical);
}

// Ends what StartFix opened. mModified decides three things: whether the path copy is reloaded,
// how the continuous setting ends, and whether a repaint or a render is requested. It is cleared
// here so that the next edit starts unmodified.
void GLTransformCtrl::FinishFix() {
    Lock lock(Mutex());
    if (!mModified) ReloadCurve();
    if (auto transformer = GetTransformer()) {
        if (auto command = transformer->EndContinuousSetting(mModified)) PushCommand(command);
    }
    const bool was = mModified;
    mModified = false;
    if (was) {
        RequestRepaint();
    } else {
        RequestRender();
    }
}

// ---- input ---------------------------------------------------------------------------------------

bool GLTransformCtrl::mousePress(PairF rawPoint, int buttons, int modifiers, MouseShape& shape) {
    std::unique_lock<std::recursive_mutex> lock(Mutex());
    if (!IsInteractive()) return false;
    shape.shape = 1;
    const PairF point = ToBlockPoint(rawPoint);
    const CanvasInfo canvas = CurrentCanvasInfo();
    RequestUpdate();
    // The right button only records where it went down; mouseRelease opens the menu if the pointer
    // is still at that point.
    if (buttons == 2) {
        mRightPressed = true;
        mPressPos = point;
        return false;
    }
    if (buttons != 1) return false;
    mLeftPressed = true;
    const TimeKey time = GetEditTime();
    mGrabbedControl.reset();
    // The selected key's control handles are tried before key points and the frame. StartFix
    // precedes BeginEdit so that the whole curve edit falls inside the continuous setting.
    if (mSelectedKey && mCurve) {
        for (const auto& control : VisibleControls(mSelectedKey)) {
            if (!IsNearPoint(control->GetPos(), point, canvas)) continue;
            mGrabbedControl = control;
            StartFix();
            mCurve->BeginEdit(control, false);
            shape.shape = 17;
            return true;
        }
    }
    mPressPos = point;
    mDragHandle = std::make_shared<RectPoint>(kNoHandle, PairF());
    const auto transformer = GetTransformer();
    if (!transformer) {
        // Nothing of its own lies under the pointer: the block there is chosen at the press, not at
        // the release, so that its own control takes this press and the drag edits it. Waiting for
        // the release loses the choice to the viewport, whose drag cancels this control at once.
        mDragHandle.reset();
        mLeftPressed = false;
        mChooseBlockPending = false;
        // Releases this function's hold on the mutex before ChooseBlock goes to the host. The
        // unique_lock knows it no longer owns the mutex and does not unlock again on return.
        lock.unlock();
        ChooseBlock(rawPoint);
        return false;
    }
    bool grabbed = false;
    if (GetTarget() && transformer && modifiers == 0) {
        // A negative time means no key point is under the pointer. A key at the current time is
        // passed over, so the frame's own handles get the press. For another key the host seeks
        // there, the key is selected, and the drag moves the frame from its position at that time.
        const TimeKey keyTime = transformer->AnchorKeyTimeAt(canvas, point);
        if (!(keyTime < TimeKey(0.0)) && !(keyTime == time)) {
            SeekTo(ToPlayTime(GetTarget(), keyTime));
            SelectKeyAt(keyTime);
            mDragHandle =
                std::make_shared<RectPoint>(kNoHandle, transformer->AnchorCanvasPointFor(keyTime, canvas));
            StartFix();
            return true;
        }
    }
    // The handles are tested before the body, since a handle may lie over it. The body uses
    // kNoHandle as its type, with the anchor's canvas point as the start position, to which
    // mouseMove adds the pointer's travel.
    if (transformer && !(time < TimeKey(0.0))) {
        const RectPoint hit = transformer->HitTest(time, canvas, point, modifiers);
        if (hit.type != kNoHandle) {
            shape = hit.MouseShapeFor(canvas, transformer->AnchorCanvasPointFor(time, canvas), true,
                                      ValueKey(BlockRotationRadians()), PairF(1.0, 1.0));
            mDragHandle = std::make_shared<RectPoint>(hit);
            StartFix();
            return true;
        }
        if (transformer->ContainsPoint(time, canvas, point)) {
            mDragHandle =
                std::make_shared<RectPoint>(kNoHandle, transformer->AnchorCanvasPointFor(time, canvas));
            shape.shape = kMoveShape;
            StartFix();
            grabbed = true;
        }
    }
    if (!grabbed) mDragHandle.reset();
    // After a press on the body or beside the frame it is still open whether this is a click or a
    // drag. mouseMove clears the flag; if it survives until the release, the block under the
    // pointer is chosen.
    mChooseBlockPending = true;
    RequestRender();
    return mDragHandle != nullptr;
}

bool GLTransformCtrl::mouseDoubleClick(PairF point, int buttons, int modifiers, MouseShape& shape) {
    return mousePress(point, buttons, modifiers, shape);
}

bool GLTransformCtrl::mouseMove(PairF rawPoint, int buttons, int modifiers, MouseShape& shape) {
    Lock lock(Mutex());
    if (!IsInteractive()) return false;
    shape.shape = 1;
    const PairF point = ToBlockPoint(rawPoint);
    mChooseBlockPending = false;
    const auto transformer = GetTransformer();
    if (!transformer) return false;
    const CanvasInfo canvas = CurrentCanvasInfo();
    const TimeKey time = GetEditTime();
    const double rotation = BlockRotationRadians();
    // Hovering looks in the same order as a press (curve controls, key points, handles, body), so
    // that shape and hint announce what a press would grab.
    if (buttons == 0) {
        if (time < TimeKey(0.0)) return false;
        if (mSelectedKey && modifiers == 0) {
            for (const auto& control : VisibleControls(mSelectedKey)) {
                if (!IsNearPoint(control->GetPos(), point, canvas)) continue;
                SetHintMode(5);
                return true;
            }
        }
        if (!GetTarget()) return false;
        if (modifiers == 0 && mCurve) {
            const TimeKey keyTime = transformer->AnchorKeyTimeAt(canvas, point);
            if (!(keyTime < TimeKey(0.0)) && mCurve->GetKeyPointAt(keyTime)) {
                shape.shape = 16;
                SetHintMode(mSelectedKey && mSelectedKey->GetTime() == keyTime ? 2 : 4);
                return true;
            }
        }
        const RectPoint hit = transformer->HitTest(time, canvas, point, modifiers);
        if (hit.type == kNoHandle) {
            if (transformer->ContainsPoint(time, canvas, point)) {
                shape.shape = kMoveShape;
                SetHintMode(0);
                return true;
            }
            SetHintMode(6);
            return false;
        }
        shape = hit.MouseShapeFor(canvas, transformer->AnchorCanvasPointFor(time, canvas), false,
                                  ValueKey(rotation), PairF(1.0, 1.0));
        if (hit.type == kAnchorHandle) {
            SetHintMode(2);
        } else if (hit.type == kAnchorRotateHandle) {
            SetHintMode(3);
        } else if (hit.type >= 0 && hit.type <= 7) {
            SetHintMode(1);
        }
        return true;
    }
    if (buttons != 1) return false;
    // Without travel nothing is marked modified, so a plain click on the frame yields no change.
    if (point.x == mPressPos.x && point.y == mPressPos.y) return true;
    if (mGrabbedControl && mCurve) {
        PairF moved = point;
        // The copy is edited first, then the lists that Paint reads are renewed, and the setting
        // receives the result.
        mCurve->MoveEditPoint(moved, modifiers);
        RefreshLists();
        WriteCurveBack();
        RequestRepaint();
        shape.shape = 12;
        mModified = true;
        return true;
    }
    if (!mDragHandle) return true;
    // This reference stays valid through the ReloadCurve below, which leaves mDragHandle alone.
    // Resetting the handle there would leave it dangling.
    const RectPoint& handle = *mDragHandle;
    const PairF centre = transformer->AnchorCanvasPointFor(time, canvas);
    // Moves of the anchor or body pass the wanted position, start plus travel. The rotations pass
    // both the press point and the pointer. Any other type is scaled, with IsCorner telling
    // corners from edges.
    switch (handle.type) {
        case kAnchorHandle:
            transformer->AnchorMoveFix(time, canvas, Plus(handle.position, point, mPressPos));
            break;
        case kAnchorRotateHandle:
            transformer->AnchorRotateFix(time, canvas, point, mPressPos, modifiers);
            break;
        case kCentreRotateHandle:
            transformer->CenterRotateFix(time, canvas, point, mPressPos);
            break;
        case kNoHandle:
            transformer->MoveFix(time, canvas, Plus(handle.position, point, mPressPos), modifiers);
            break;
        default:
            transformer->ScaleFix(time, canvas, GetViewportSize(), handle.type, point, handle.IsCorner(),
                                  modifiers);
            break;
    }
    // Those fixes rewrite the anchor position: the path copy follows the setting.
    if (handle.type != kAnchorRotateHandle && handle.type != kCentreRotateHandle) ReloadCurve();
    if (handle.type == kNoHandle) {
        shape.shape = kMoveShape;
    } else {
        shape = handle.MouseShapeFor(canvas, centre, true, ValueKey(rotation), PairF(1.0, 1.0));
    }
    mModified = true;
    RequestRepaint();
    return true;
}

bool GLTransformCtrl::mouseRelease(PairF rawPoint, int buttons, int, MouseShape& shape) {
    Lock lock(Mutex());
    if (!IsInteractive()) return false;
    if (buttons == 2) {
        const PairF point = ToBlockPoint(rawPoint);
        // A right drag that ends elsewhere opens no menu.
        if (!(point.x == mPressPos.x && point.y == mPressPos.y)) return true;
        const auto transformer = GetTransformer();
        if (!transformer) return true;
        const CanvasInfo canvas = CurrentCanvasInfo();
        if (GetTarget() && mCurve) {
            const TimeKey keyTime = transformer->AnchorKeyTimeAt(canvas, point);
            const auto key = keyTime < TimeKey(0.0) ? nullptr : mCurve->GetKeyPointAt(keyTime);
            if (key) {
                // The menu applies to the selected key point: the one clicked becomes it.
                mSelectedKey = key;
                shape.shape = 16;
                ShowPopup(CurveTypeMenu(key->GetCurveType()));
                return true;
            }
        }
        ShowPopup(TransformMenu(transformer->IsLayerMovable()));
        return true;
    }
    if (buttons != 1) return true;
    if (mChooseBlockPending) {
        mChooseBlockPending = false;
        ChooseBlock(ToBlockPoint(rawPoint));
    }
    const auto transformer = GetTransformer();
    // A release whose press this control did not take has nothing to finish.
    if (!transformer || !(mLeftPressed || mRightPressed)) {
        mDragHandle.reset();
        return false;
    }
    mLeftPressed = false;
    mRightPressed = false;
    if (mGrabbedControl && mCurve) {
        // The curve must reach the setting before FinishFix closes the continuous setting. For an
        // unmodified edit FinishFix also reloads the copy, so a later write would come from a
        // different one.
        mCurve->EndEdit(true);
        RefreshLists();
        WriteCurveBack();
        shape.shape = 11;
        mGrabbedControl.reset();
        mDragHandle.reset();
        FinishFix();
        return true;
    }
    if (mDragHandle) transformer->EndFix();
    mDragHandle.reset();
    FinishFix();
    // Replays the release point as a hover, so shape and hint match what is now under the pointer.
    mouseMove(rawPoint, 0, 0, shape);
    return true;
}

// Runs the ordinary release with mModified cleared, so the continuous setting is ended as
// unmodified. The point is a placeholder, and the shape goes to a scratch object.
void GLTransformCtrl::Abandon() {
    mModified = false;
    MouseShape scratch;
    mouseRelease(PairF(), 1, 0, scratch);
}

bool GLTransformCtrl::keyPress(PairF point, int key, int modifiers, MouseShape& shape) {
    Lock lock(Mutex());
    if (!IsInteractive()) return false;
    if (key == kKeyEscape) {
        // Escape first ends a running drag. Pressed without one, it drops target and effect, and
        // the host is told only if there was a target to lose.
        if (mLeftPressed) {
            Abandon();
        } else {
            const bool hadTarget = GetTarget() != nullptr;
            SetTarget(nullptr);
            SetEffect(nullptr);
            if (hadTarget) NotifyTargetSelected(nullptr);
        }
        return true;
    }
    // The modifiers take part in the hit test, so the hover is worked out again with the new ones.
    // Button 0 makes this a hover, even during a drag.
    if (key == kKeyControl || key == kKeyAlt) {
        mouseMove(point, 0, modifiers, shape);
        return true;
    }
    return false;
}

bool GLTransformCtrl::keyRelease(PairF point, int key, int modifiers, MouseShape& shape) {
    Lock lock(Mutex());
    if (key == kKeyShift || key == kKeyControl || key == kKeyAlt) {
        mouseMove(point, 0, modifiers, shape);
        return true;
    }
    return false;
}

bool GLTransformCtrl::focusOut() {
    Lock lock(Mutex());
    if (!IsInteractive()) return false;
    if (mLeftPressed) {
        Abandon();
        return true;
    }
    // With no drag running, just the hints are withdrawn: mode 6 is the empty list.
    SetHintMode(6);
    return false;
}

void GLTransformCtrl::Cancel() {
    Lock lock(Mutex());
    mDragHandle.reset();
    // Dropped before focusOut, because the release it may simulate would otherwise choose a block
    // at the placeholder point.
    mChooseBlockPending = false;
    focusOut();
}

// ---- painting ------------------------------------------------------------------------------------

void GLTransformCtrl::Paint(TimeKey) {
    // The time passed in is ignored: the frame is drawn for the display time, whereas input works
    // with the edit time. The early returns all lie before painter.Begin, so Begin and End stay
    // paired.
    Lock lock(Mutex());
    PairF blockPosition, blockSize;
    ValueKey blockRotation;
    const bool inBlock = GetBlockTransform(blockPosition, blockSize, blockRotation);
    PairF pixels = GetPixelScale();
    if (inBlock)
        pixels =
            PairF(ValueKey(pixels.x.value * blockSize.x.value), ValueKey(pixels.y.value * blockSize.y.value));
    const int width = pixels.x.ToInt(), height = pixels.y.ToInt();
    const ValueKey zoom = GetZoom();
    if (width < 1 || height < 1 || !(ValueKey(0.0) < zoom)) return;
    const TimeKey time = GetDisplayTime();
    const auto transformer = GetTransformer();
    if (!IsVisible() || !GetTarget() || !transformer || time < TimeKey(0.0)) return;
    const CanvasInfo canvas(width, height, zoom, ValueKey(-1.0));
    const HandleOptions config = transformer->GetHandleHitConfig();
    CtrlPainter& painter = GetPainter();
    painter.Begin(zoom);
    const double beta = inBlock ? blockRotation.value : 0.0;
    const PairF anchor = ToCanvasPixels(transformer->AnchorPositionAt(time));
    const PairF centre = ToCanvasPixels(transformer->AnchorCanvasPointFor(time, canvas));
    const PairF scaled = transformer->ScaledSizeFor(time, canvas, true);
    const PairF size(ValueKey(scaled.x.value * width), ValueKey(scaled.y.value * height));
    // Frame and block rotations are added in degrees before conversion: 30 and 15 give 45 degrees,
    // about 0.785 radians.
    const double theta = (transformer->CenterRotationAt(time).value + beta) * kPi / 180.0;

    painter.DrawTransformFrame(centre, size, ValueKey(theta), config);
    if (config.anchorRotate && (anchor.x != centre.x || anchor.y != centre.y)) {
        painter.DrawCenterMark(anchor);
        const PairF handle =
            ToCanvasPixels(transformer->HandleAt(time, canvas, kAnchorRotateHandle).position);
        painter.DrawThinLine(anchor, handle, CtrlPainter::kWhite);
        painter.DrawOutlinedLine(handle, centre);
        painter.DrawRoundHandle(handle);
    }
    if (config.anchor) {
        painter.DrawCross(centre);
        painter.DrawAnchorMark(anchor);
    }
    if (mCurve) {
        std::vector<std::vector<PairF>> paths, sampled;
        for (const auto& segment : mSegments) {
            const TimeKey s0 = segment->GetStart()->GetTime(), e0 = segment->GetEnd()->GetTime();
            // A segment with both ends in the valid range is drawn as a whole from its points.
            // With one end inside, it is sampled at 21 times and the valid ones are kept: from 0
            // to 10 with validity ending at 4, the samples 0, 0.5 and so on up to 4 make nine
            // points. A segment with neither end inside is left out.
            const bool startIn = InValidRange(s0), endIn = InValidRange(e0);
            if (startIn && endIn) {
                std::vector<PairF> polygon;
                for (const auto& p : segment->GetPoints()) polygon.push_back(ToCanvasPixels(p->GetPos()));
                paths.push_back(std::move(polygon));
            } else if (startIn || endIn) {
                std::vector<PairF> line;
                for (int i = 0; i <= 20; ++i) {
                    const TimeKey at(s0.value + (e0.value - s0.value) * 0.05 * i);
                    if (InValidRange(at)) line.push_back(ToCanvasPixels(segment->PointAtTime(at)));
                }
                sampled.push_back(std::move(line));
            }
        }
        painter.DrawBezierPaths(paths);
        painter.DrawPolylines(sampled);
        for (const auto& segment : AdjacentSegments(mSelectedKey)) {
            if (!InValidRange(segment->GetStart()->GetTime())) continue;
            const auto [first, second] = segment->GetControlPoints();
            if (first)
                painter.DrawThinLine(ToCanvasPixels(segment->GetStart()->GetPos()),
                                     ToCanvasPixels(first->GetPos()), ColorRGBA{0, 1, 0, 1});
            if (second && InValidRange(segment->GetEnd()->GetTime()))
                painter.DrawThinLine(ToCanvasPixels(segment->GetEnd()->GetPos()),
                                     ToCanvasPixels(second->GetPos()), ColorRGBA{0, 1, 0, 1});
        }
        // The selected key is recognised by pointer, so mSelectedKey has to be a point of the
        // current mCurve.
        for (const auto& key : mKeyPoints) {
            if (InValidRange(key->GetTime()))
                painter.DrawKeyPoint(ToCanvasPixels(key->GetPos()), key == mSelectedKey);
        }
        for (const auto& control : VisibleControls(mSelectedKey))
            painter.DrawControlHandle(ToCanvasPixels(control->GetPos()));
    }
    const PairF rotateHandle =
        ToCanvasPixels(transformer->HandleAt(time, canvas, kCentreRotateHandle).position);
    // A negative height means the frame is flipped vertically; half a turn then sets the rotation
    // handle's direction right.
    painter.DrawRotateHandle(rotateHandle, ValueKey(theta + (size.y.value < 0.0 ? kPi : 0.0)));
    // Each guide runs across the whole block, a vertical one at 0.5 from (0.5, 0) to (0.5, 1).
    // Mapping both ends makes it turn with the block.
    for (const RefLine& guide : transformer->CopyGuideItems()) {
        const double p = guide.position.value;
        const bool vertical = guide.kind == RefLine::kVertical;
        const PairF from = vertical ? PairF(ValueKey(p), ValueKey(0.0)) : PairF(ValueKey(0.0), ValueKey(p));
        const PairF to = vertical ? PairF(ValueKey(p), ValueKey(1.0)) : PairF(ValueKey(1.0), ValueKey(p));
        painter.DrawThinLine(ToCanvasPixels(from), ToCanvasPixels(to), ColorRGBA{0, 1, 1, 1});
    }
    painter.End();
}

// ---- motion path ---------------------------------------------------------------------------------

void GLTransformCtrl::ReloadCurve() {
    Lock lock(Mutex());
    // Lists, selection and grabbed control all point into the old copy, so they are dropped with
    // it, even if no new copy can be had.
    mCurve.reset();
    mKeyPoints.clear();
    mSegments.clear();
    mSelectedKey.reset();
    mGrabbedControl.reset();
    const auto transformer = GetTransformer();
    if (!transformer) return;
    std::shared_ptr<EffectSettingBase> setting = transformer->GetAnchorPositionSetting();
    AttributeCurve* copy = setting ? setting->GetCurve() : nullptr;
    if (!copy) return;
    // The setting hands its copies out and takes them back itself.
    mCurve =
        std::shared_ptr<AttributeCurve>(copy, [setting](AttributeCurve* c) { setting->ReleaseObject(c); });
    RefreshLists();
    // The new copy has its own point objects, so the selection is found again by time. Without a
    // key at the edit time nothing is selected.
    SelectKeyAt(GetEditTime());
}

void GLTransformCtrl::RefreshLists() {
    Lock lock(Mutex());
    if (!mCurve) return;
    mKeyPoints = mCurve->GetKeyPoints();
    mSegments = mCurve->GetCurvePoints();
}

// Leaves the selection as it is when there is no key at that time.
void GLTransformCtrl::SelectKeyAt(const TimeKey& time) {
    if (!mCurve) return;
    if (auto key = mCurve->GetKeyPointAt(time)) mSelectedKey = key;
}

// Returns the segment before the key, then the one after it. A key at an end of the path has just
// one, and segments that are not Bezier curves are left out by the cast.
std::vector<std::shared_ptr<BezierCurve>> GLTransformCtrl::AdjacentSegments(
    const std::shared_ptr<BezierPoint>& key) {
    Lock lock(Mutex());
    std::vector<std::shared_ptr<BezierCurve>> result;
    if (!key || !mCurve) return result;
    if (auto before = std::dynamic_pointer_cast<BezierCurve>(mCurve->GetPrevCurvePointOf(key)))
        result.push_back(before);
    if (auto after = std::dynamic_pointer_cast<BezierCurve>(mCurve->GetCurvePointOf(key)))
        result.push_back(after);
    return result;
}

// A segment's first control belongs to its start key and its second to its end key; each is listed
// if that key lies in the valid range. One key can thus show up to four controls, and a press
// takes the first one near enough.
std::vector<std::shared_ptr<BezierPoint>> GLTransformCtrl::VisibleControls(
    const std::shared_ptr<BezierPoint>& key) {
    Lock lock(Mutex());
    std::vector<std::shared_ptr<BezierPoint>> result;
    for (const auto& segment : AdjacentSegments(key)) {
        const auto [first, second] = segment->GetControlPoints();
        if (first && InValidRange(segment->GetStart()->GetTime())) result.push_back(first);
        if (second && InValidRange(segment->GetEnd()->GetTime())) result.push_back(second);
    }
    return result;
}

std::shared_ptr<AttributeCurve> GLTransformCtrl::GetCurveCopy() {
    Lock lock(Mutex());
    return mCurve;
}

std::vector<std::shared_ptr<BezierPoint>> GLTransformCtrl::GetKeyPoints() {
    Lock lock(Mutex());
    return mKeyPoints;
}

std::shared_ptr<BezierPoint> GLTransformCtrl::GetSelectedKey() {
    Lock lock(Mutex());
    return mSelectedKey;
}

bool GLTransformCtrl::InValidRange(const TimeKey& time) {
    const auto transformer = GetTransformer();
    if (!transformer) return false;
    const auto setting = transformer->GetAnchorPositionSetting();
    return setting && setting->IsInValidRange(time);
}

bool GLTransformCtrl::IsNearPoint(const PairF& a, const PairF& b, const CanvasInfo& canvas) {
    const double tolerance = HitTolerance(canvas.scale.value).value;
    return std::fabs(a.x.value - b.x.value) * canvas.width < tolerance &&
           std::fabs(a.y.value - b.y.value) * canvas.height < tolerance;
}

// Needs no check of the setting, because ReloadCurve fills mCurve only when there is one. mCurve
// stays held by this control.
void GLTransformCtrl::WriteCurveBack() {
    const auto transformer = GetTransformer();
    if (!transformer || !mCurve) return;
    transformer->GetAnchorPositionSetting()->SetCurve(mCurve.get());
}

// An entry's place in the menu is the curve type passed to SetKeyPointCurveType, so the order
// matters. ApplyChoice recognises this menu by its three entries.
PopupContent GLTransformCtrl::CurveTypeMenu(int checkedType) {
    PopupContent root;
    root.id = 2;
    root.flag = 1;
    const char* names[] = {"Linear", "Curve", "Auto Curve"};
    for (int i = 0; i < 3; ++i) {
        PopupContent entry;
        entry.id = i == checkedType ? 0 : 1;
        entry.name = names[i];
        root.children.push_back(entry);
    }
    return root;
}

// Holds two or four entries, so ApplyChoice cannot take it for the three-entry curve menu. An
// added or removed entry must keep that difference. The two resets must stay first, as they are
// chosen by index.
PopupContent GLTransformCtrl::TransformMenu(bool layerMovable) {
    PopupContent root;
    root.id = 2;
    root.flag = 1;
    std::vector<const char*> names{"Reset to original", "Reset to background"};
    if (layerMovable) {
        names.push_back("Move to top");
        names.push_back("Move to bottom");
    }
    for (const char* name : names) {
        PopupContent entry;
        entry.id = 2;
        entry.name = name;
        root.children.push_back(entry);
    }
    return root;
}

void GLTransformCtrl::OnPopup(PopupContent& popup) {
    if (!GetTransformer()) return;
    // Asked without our mutex: a synchronous host runs the menu's event loop inside this call.
    const std::vector<int> path = QueryHostList(popup);
    if (!path.empty()) ApplyChoice(popup, path);
}

// Serves a host that answers later. The empty path of a dismissed menu fails the length check in
// ApplyChoice.
void GLTransformCtrl::OnPopupChosen(const PopupContent& popup, const std::vector<int>& path) {
    ApplyChoice(popup, path);
}

void GLTransformCtrl::ApplyChoice(const PopupContent& popup, const std::vector<int>& path) {
    Lock lock(Mutex());
    const auto transformer = GetTransformer();
    // A choice is a path of two steps, the second being the entry's index. The transformer is
    // fetched again, since the effect may have gone while the menu was open.
    if (!transformer || path.size() != 2) return;
    const int index = path[1];
    const TimeKey time = GetEditTime();
    if (popup.children.size() == 3) {
        StartFix();
        // Without a curve, a selected key or an accepted type the flag stays false, and FinishFix
        // ends the setting as unmodified.
        mModified = mCurve && mSelectedKey && mCurve->SetKeyPointCurveType(mSelectedKey, index);
        RefreshLists();
        WriteCurveBack();
        RequestRepaint();
        FinishFix();
        return;
    }
    // Other entries leave before StartFix, so no continuous setting is opened for them. Index 0,
    // "Reset to original", passes true to ResetTransform, and index 1 passes false.
    if (index != 0 && index != 1) return;
    StartFix();
    transformer->ResetTransform(time, CurrentCanvasInfo(), index == 0);
    mModified = true;
    // The reset wrote the anchor into the setting: the copy is taken from there, never written over it.
    ReloadCurve();
    RequestRepaint();
    FinishFix();
}
