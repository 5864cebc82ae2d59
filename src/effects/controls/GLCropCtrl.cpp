/*
 * Turns pointer and key events into margins and a rotation for a Cropper effect, and paints the
 * crop frame over the canvas. The effect's settings are the source: UpdateRect rebuilds a
 * CropperRect from them, StartFix and Fix change that rectangle during a drag, and ApplyRect
 * writes it back as margins. Editing and painting each have their own rectangle, so a repaint at
 * the display time leaves a running drag alone. Release, Escape and focus loss all pass through
 * RestorePressState, which puts the press state back first. The event handlers and Paint hold the
 * control's recursive mutex while they work.
 */
#include "src/effects/controls/GLCropCtrl.h"

#include <cmath>

#include "src/model/effectmodel/EffectCopyCmd.h"
#include "src/model/effectmodel/Attribute/Angle.h"
#include "src/effects/controls/CtrlPainter.h"
#include "src/effects/geometry/Cropper/Cropper.h"
#include "src/foundation/utils/CanvasInfo.h"
#include "src/foundation/utils/Geometry.h"
#include "src/foundation/utils/HandleOptions.h"

using Lock = std::lock_guard<std::recursive_mutex>;

GLCropCtrl::GLCropCtrl() = default;
GLCropCtrl::~GLCropCtrl() = default;

std::shared_ptr<Cropper> GLCropCtrl::GetCropper() {
    return std::dynamic_pointer_cast<Cropper>(GetEffect());
}

// The switch is read at time 0 wherever the playhead stands; without a bound Cropper the answer is
// false.
bool GLCropCtrl::IsCropEnabled() {
    const std::shared_ptr<Cropper> cropper = GetCropper();
    return cropper && cropper->GetCropEnableSetting()->GetValue(TimeKey(0.0));
}

bool GLCropCtrl::Usable() {
    return IsInteractive() && IsCropEnabled();
}

void GLCropCtrl::BindEffect(const std::shared_ptr<Effect>& effect) {
    Lock lock(Mutex());
    SetEffect(effect);
    UpdateRect(GetEditTime());
}

// Rebuilds the rectangle from the margins, ratio and rotation stored at the given time. A negative
// time, which the base's time lookups use for "none", or a missing Cropper returns false and
// leaves the rectangle untouched.
bool GLCropCtrl::UpdateRect(const TimeKey& time, CropperRect& rect) {
    Lock lock(Mutex());
    const std::shared_ptr<Cropper> cropper = GetCropper();
    if (time < TimeKey(0.0) || !cropper) return false;
    PairF centre, size;
    ValueKey rotation;
    GetCanvasRect(centre, size, rotation);
    // GetCanvasRect answers in degrees but the rectangle takes radians, so 90 becomes about 1.571.
    rect.Set(time, centre, size, ValueKey(rotation.value * kPi / 180.0));
    const PairF scale = GetPixelScale();
    // The canvas size in pixels is its fraction times the pixel scale: a width of 0.5 at a scale
    // of 1920 gives 960. A negative size counts by its magnitude.
    const CanvasInfo canvas(std::abs(ValueKey(size.x.value * scale.x.value).ToInt()),
                            std::abs(ValueKey(size.y.value * scale.y.value).ToInt()), GetZoom(),
                            ValueKey(-1.0));
    rect.UpdateFromMargins(
        cropper->GetLeftSetting()->GetValue(time), cropper->GetRightSetting()->GetValue(time),
        cropper->GetTopSetting()->GetValue(time), cropper->GetBottomSetting()->GetValue(time),
        cropper->RatioSizeAt(time), ValueKey(cropper->GetRotateSetting()->GetValue(time).degrees), canvas);
    return true;
}

// Writes at the time stored in editRect, not at the current one, so the steps of a drag, its
// restore and its final state land on the same time.
void GLCropCtrl::ApplyRect(const Rect2DInfo& geometry, const ValueKey& rotation) {
    const std::shared_ptr<Cropper> cropper = GetCropper();
    const TimeKey time = editRect.Time();
    if (!cropper || time < TimeKey(0.0)) return;
    const CropperRect::Margins margins = CropperRect::CropMarginsFromRect(
        PairF(geometry.centreX, geometry.centreY), PairF(geometry.sizeW, geometry.sizeH));
    // The left margin's keyframes decide for the whole crop, and the keyframe is added before the
    // values so that they are set with it in place.
    if (cropper->GetLeftSetting()->HasKeyframes()) cropper->AddCropKeyframe(time);
    cropper->GetLeftSetting()->SetValue(time, margins.left);
    cropper->GetRightSetting()->SetValue(time, margins.right);
    cropper->GetTopSetting()->SetValue(time, margins.top);
    cropper->GetBottomSetting()->SetValue(time, margins.bottom);
    cropper->GetRotateSetting()->SetValue(time, Angle(static_cast<float>(rotation.value)));
}

bool GLCropCtrl::mousePress(PairF point, int buttons, int modifiers, MouseShape& shape) {
    Lock lock(Mutex());
    // The button value must be exactly 1; a combination such as 3 starts nothing.
    if (!Usable() || buttons != 1) return false;
    // The settings may have changed since the last hover, so the rectangle is reloaded before the
    // drag takes its starting state from it.
    UpdateRect(GetEditTime());
    const bool started = editRect.StartFix(MapFromScreen(point), modifiers, shape);
    const std::shared_ptr<Cropper> cropper = GetCropper();
    // In mode 0 the filter stage is on for the length of the drag; RestorePressState turns it off
    // however the drag ends.
    if (started && cropper && cropper->GetModeSetting()->GetValue(editRect.Time()) == 0) {
        cropper->SetFilterStage(true);
        RequestRepaint();
    }
    return started;
}

bool GLCropCtrl::mouseMove(PairF point, int buttons, int, MouseShape& shape) {
    Lock lock(Mutex());
    if (!Usable()) return false;
    const PairF canvasPoint = MapFromScreen(point);
    // With a button held, editRect carries the drag and is not reloaded from the settings; only
    // hovering reloads it before the hit test.
    if (buttons != 0) {
        if (editRect.Fix(canvasPoint, shape)) {
            ApplyRect(editRect.GetInfo(), editRect.RotationValue());
            NotifyEffectChanged();
            RequestRepaint();
        }
    } else {
        UpdateRect(GetEditTime());
        editRect.HitTest(canvasPoint, shape, false);
    }
    return true;
}

bool GLCropCtrl::RestorePressState(PairF point, MouseShape& shape, bool& changed) {
    std::shared_ptr<Rect2DInfo> start;
    ValueKey startRotation;
    // `start` stays null when no drag was running, which is how the callers learn that there was
    // nothing to restore.
    changed = editRect.EndFix(point, shape, start, &startRotation);
    if (const std::shared_ptr<Cropper> cropper = GetCropper()) cropper->SetFilterStage(false);
    if (!start) return false;
    // The press state includes the rotation, so a cancelled or undone turn goes back too.
    ApplyRect(*start, startRotation);
    return true;
}

bool GLCropCtrl::mouseRelease(PairF point, int, int, MouseShape& shape) {
    Lock lock(Mutex());
    if (!Usable()) return false;
    bool changed = false;
    const bool ran = RestorePressState(MapFromScreen(point), shape, changed);
    const std::shared_ptr<Cropper> cropper = GetCropper();
    if (ran && changed && cropper) {
        // The settings hold the press state again at this point, so the bracket records the step
        // from there to the final rectangle. Without the restore, undo would lead back only to the
        // last drag step. An unchanged drag pushes no command.
        cropper->BeginContinuousSetting("GLCropCtrl");
        ApplyRect(editRect.GetInfo(), editRect.RotationValue());
        PushCommand(cropper->EndContinuousSetting(true));
    }
    RequestRepaint();
    return false;
}

// There is no pointer position to pass, so a default point and a throwaway shape stand in. Without
// a running drag the margins stay as they are, but the filter stage is still turned off and a
// repaint requested.
void GLCropCtrl::Cancel() {
    MouseShape scratch;
    bool changed = false;
    RestorePressState(PairF(), scratch, changed);
    RequestRepaint();
}

// Answers false even when Escape was handled.
bool GLCropCtrl::keyPress(PairF point, int key, int, MouseShape& shape) {
    Lock lock(Mutex());
    if (!Usable() || key != kKeyEscape) return false;
    Cancel();
    editRect.HitTest(MapFromScreen(point), shape, false);
    return false;
}

bool GLCropCtrl::focusOut() {
    Lock lock(Mutex());
    Cancel();
    return false;
}

void GLCropCtrl::Paint(TimeKey) {
    Lock lock(Mutex());
    if (!IsVisible() || !IsCropEnabled()) return;
    CtrlPainter& painter = GetPainter();
    painter.Begin(GetZoom());
    // The time comes from the base's display lookup, not from the argument.
    const TimeKey time = GetDisplayTime();
    if (time < TimeKey(0.0) || !UpdateRect(time, displayRect)) {
        // Begin has already run, so this early exit has to close the painter too.
        painter.End();
        return;
    }
    const Rect2DInfo info = displayRect.GetInfo();
    const PairF canvasSize = GetCanvasSize();
    PairF centre, size;
    ValueKey rotation;
    GetCanvasRect(centre, size, rotation);
    const PairF scale = GetPixelScale();
    const PairF screenSize(ValueKey(size.x.value * scale.x.value), ValueKey(size.y.value * scale.y.value));
    const double angle = rotation.value * kPi / 180.0;
    // Widget points are fractions of the canvas size: 0.5 on a 1920 wide canvas is pixel 960.
    auto toPixels = [&](PairF view) {
        return PairF(ValueKey(view.x.value * canvasSize.x.value),
                     ValueKey(view.y.value * canvasSize.y.value));
    };
    const PairF canvasCentre = toPixels(ScreenToWidget(centre));
    // The crop centre is relative to the canvas rectangle, so MapToScreen has to place it first;
    // the canvas centre above is already a screen point and skips that step.
    const PairF cropCentre = toPixels(ScreenToWidget(MapToScreen(PairF(info.centreX, info.centreY))));
    const PairF cropSize(ValueKey(info.sizeW.value * screenSize.x.value),
                         ValueKey(info.sizeH.value * screenSize.y.value));

    painter.DrawRectOutline(canvasCentre, screenSize, ValueKey(angle), ColorRGBA{1, 0, 0, 1});
    const double cx = cropCentre.x.value, cy = cropCentre.y.value, w = cropSize.x.value, h = cropSize.y.value;
    auto turn = [&](double x, double y) {
        return RotatePoint(cropCentre, PairF(ValueKey(x), ValueKey(y)), ValueKey(angle), PairF(1.0, 1.0));
    };
    // Lines a sixth of the size away from the centre cut the crop into thirds: with h = 600 they
    // lie 100 above and below it, leaving three bands of 200.
    painter.DrawColoredPolylines({{turn(cx - w / 2, cy - h / 6), turn(cx + w / 2, cy - h / 6)},
                                  {turn(cx - w / 2, cy + h / 6), turn(cx + w / 2, cy + h / 6)},
                                  {turn(cx - w / 6, cy - h / 2), turn(cx - w / 6, cy + h / 2)},
                                  {turn(cx + w / 6, cy - h / 2), turn(cx + w / 6, cy + h / 2)}},
                                 ColorRGBA{1, 1, 1, 0.5f});
    painter.DrawTransformFrame(cropCentre, cropSize, ValueKey(angle), HandleOptions{});
    painter.End();
}
