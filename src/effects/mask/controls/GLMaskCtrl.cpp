/*
 * Routes mouse input and painting for a mask to one of five handlers, chosen by the kind of the
 * active layer. A press stores a hit code; while that is not 0, moves are passed on as a drag, and
 * release or Cancel clears it. Changes to a layer are bracketed by BeginMaskEdit and EndMaskEdit,
 * which yields at most one command. UpdateCanvasMetrics has to run before points are converted,
 * since mask space depends on the canvas aspect. The slots lock a recursive mutex because they
 * call one another.
 */
#include "src/effects/mask/controls/GLMaskCtrl.h"

#include <cmath>

#include "src/model/effectmodel/EffectCopyCmd.h"
#include "src/effects/controls/GLController.h"
#include "src/effects/mask/controls/GLMaskCtrlDispatch.h"
#include "src/effects/mask/controls/GLMaskCtrlEmpty.h"
#include "src/effects/mask/controls/MaskCycle.h"
#include "src/effects/mask/controls/MaskDoubleLine.h"
#include "src/effects/mask/controls/MaskOneLine.h"
#include "src/effects/mask/controls/MaskQuad.h"
#include "src/effects/mask/MaskBlockEffect.h"
#include "src/effects/mask/MaskChildEffect.h"
#include "src/effects/mask/MaskMainEffect.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Slots in mHandlers, not mask kinds: kind 0, for example, is served by slot 3. HandlerFor does
// the translation.
enum Handler { kEmpty = 0, kQuad = 1, kCycle = 2, kOneLine = 3, kDoubleLine = 4 };

}  // namespace

GLMaskCtrl::GLMaskCtrl() {
    mHandlers[kEmpty] = std::make_unique<GLMaskCtrlEmpty>(this);
    mHandlers[kQuad] = std::make_unique<MaskQuad>(this);
    mHandlers[kCycle] = std::make_unique<MaskCycle>(this);
    mHandlers[kOneLine] = std::make_unique<MaskOneLine>(this);
    mHandlers[kDoubleLine] = std::make_unique<MaskDoubleLine>(this);
}

GLMaskCtrl::~GLMaskCtrl() {
    // The handlers were given a pointer to this object, so they go first, in reverse order, while
    // its members still exist.
    for (int i = 4; i >= 0; --i) mHandlers[i].reset();
}

void GLMaskCtrl::ClearDragState() {
    mPressed = false;
    mPressMaskPoint = {-1.0f, -1.0f};
    mHitCode = 0;
}

// A container effect yields its selected layer, or null without a selection. Otherwise the bound
// effect may itself be a layer.
std::shared_ptr<MaskChildEffect> GLMaskCtrl::GetActiveMask() {
    const std::shared_ptr<VideoEffect> effect = GetEffect();
    if (auto block = std::dynamic_pointer_cast<MaskBlockEffect>(effect)) {
        if (block->IsContainer()) {
            auto main = std::dynamic_pointer_cast<MaskMainEffect>(block);
            return main ? main->GetSelectedMask() : nullptr;
        }
    }
    return std::dynamic_pointer_cast<MaskChildEffect>(effect);
}

GLMaskCtrlDispatch* GLMaskCtrl::HandlerFor(int kind) {
    if (kind == 0) return mHandlers[kOneLine].get();
    if (kind == 1) return mHandlers[kDoubleLine].get();
    if (kind == 3) return mHandlers[kCycle].get();
    if (kind == 2 || kind >= 4) return mHandlers[kQuad].get();
    // Negative kinds end here. ActiveHandler passes -1 when there is no mask, so callers get a
    // handler without testing for null.
    return mHandlers[kEmpty].get();
}

GLMaskCtrlDispatch* GLMaskCtrl::ActiveHandler() {
    const std::shared_ptr<MaskChildEffect> mask = GetActiveMask();
    return HandlerFor(mask ? mask->kind : -1);
}

TimeKey GLMaskCtrl::GetMaskEditTime() {
    const std::shared_ptr<MaskChildEffect> mask = GetActiveMask();
    return ConvertTime(GetTarget(), mask && mask->fileTimeKeys ? 0 : 1);
}

bool GLMaskCtrl::IsActiveMaskShown() {
    const std::shared_ptr<MaskChildEffect> mask = GetActiveMask();
    // Having no mask counts as shown, so a press can still go on to look for a layer to select.
    return !mask || mask->IsActiveAt(GetMaskEditTime());
}

// Scales x by the aspect so that one unit is one canvas height on both axes. On a 1920 by 1080
// canvas the centre (0.5, 0.5) becomes about (0.889, 0.5).
FloatPoint GLMaskCtrl::ToMaskSpace(PairF point) {
    const PairF canvas = MapFromScreen(point);
    return {static_cast<float>(canvas.x.value * mAspect), static_cast<float>(canvas.y.value)};
}

PairF GLMaskCtrl::FromMaskSpace(const FloatPoint& point) {
    const double x = mAspect != 0.0f ? point.x / mAspect : point.x;
    return ScreenToWidget(MapToScreen(PairF(ValueKey(x), ValueKey(point.y))));
}

void GLMaskCtrl::UpdateCanvasMetrics() {
    PairF position, size;
    ValueKey rotation;
    GetCanvasRect(position, size, rotation);
    const PairF scale = GetPixelScale();
    // A negative size means a mirrored canvas: the length is taken without its sign, and the sign
    // is kept in the mirror flags.
    mCanvasWidth = static_cast<float>(scale.x.value * std::fabs(size.x.value));
    mCanvasHeight = static_cast<float>(scale.y.value * std::fabs(size.y.value));
    // A canvas without height keeps the last aspect rather than an infinite one.
    if (mCanvasHeight > 0.0f && mCanvasWidth > 0.0f) mAspect = mCanvasWidth / mCanvasHeight;
    mRotation = static_cast<float>(rotation.value);
    mMirrorX = size.x.value < 0;
    mMirrorY = size.y.value < 0;
}

PairF GLMaskCtrl::GetCanvasPixelSize() const {
    return PairF(ValueKey(mCanvasWidth), ValueKey(mCanvasHeight));
}

void GLMaskCtrl::BeginMaskEdit(const std::string& name) {
    // Remembers the layer the edit began on, so that EndMaskEdit closes the edit there even if the
    // selection has changed since.
    mEditMask = GetActiveMask();
    if (mEditMask) mEditMask->BeginContinuousSetting(name);
}

void GLMaskCtrl::EndMaskEdit(bool keep) {
    const std::shared_ptr<MaskChildEffect> mask = std::move(mEditMask);
    mEditMask.reset();
    if (!mask) return;
    if (std::shared_ptr<EffectCopyCmd> command = mask->EndContinuousSetting(keep)) PushCommand(command);
}

void GLMaskCtrl::SelectMaskAt(const FloatPoint& q) {
    GLController* host = GetController();
    if (host && host->GetMode() != 0) return;
    auto main = std::dynamic_pointer_cast<MaskMainEffect>(GetEffect());
    if (!main || !main->IsContainer()) return;
    const std::vector<std::shared_ptr<Effect>> children = main->GetChildEffects();
    if (children.size() < 2) return;
    const TimeKey time = GetMaskEditTime();
    // The first hit wins. Lower indexes are drawn later, so this picks the layer on top.
    for (size_t i = 0; i < children.size(); ++i) {
        auto child = std::dynamic_pointer_cast<MaskChildEffect>(children[i]);
        if (!child || !child->IsEnabled() || !child->IsShown()) continue;
        if (!child->IsOneLine() && !child->IsDoubleLine() && !child->IsQuad() && !child->IsCycle()) continue;
        const int code = HandlerFor(child->kind)->HitForSelection(q, child, time);
        if (code == 0) continue;
        main->SelectMask(static_cast<int>(i));
        // Passing the code back through mHitCode lets mousePress carry on with the new layer, so
        // one press both selects it and starts a drag.
        mHitCode = code;
        ActiveHandler()->Refresh();
        return;
    }
}

// ---- slots ----------------------------------------------------------------------------------------

void GLMaskCtrl::BindEffect(const std::shared_ptr<Effect>& effect) {
    Lock lock(Mutex());
    // Must come before SetEffect, so that an open edit is rolled back while the old effect is
    // still bound.
    if (mEditMask) Cancel();
    SetEffect(effect);
    ClearDragState();
    UpdateCanvasMetrics();
    ActiveHandler()->Refresh();
}

bool GLMaskCtrl::IsOnShape(PairF point) {
    Lock lock(Mutex());
    ClearDragState();
    UpdateCanvasMetrics();
    return ActiveHandler()->HitTest(ToMaskSpace(point)) == 11;
}

void GLMaskCtrl::Cancel() {
    Lock lock(Mutex());
    // A drag that is given up keeps nothing: the mask's edit is rolled back to its start values.
    if (mEditMask) {
        EndMaskEdit(false);
        NotifyEffectChanged();
        RequestRepaint();
    }
    ClearDragState();
    GLCtrlBase::Cancel();
}

bool GLMaskCtrl::mousePress(PairF point, int button, int modifiers, MouseShape& shape) {
    // A unique_lock, because it has to be released before ChooseBlock is called.
    std::unique_lock<std::recursive_mutex> lock(Mutex());
    if (button != 1) return false;
    ClearDragState();
    bool testActive = true;
    bool chooseOnly = false;
    // A hidden active mask is not hit-tested, but another layer may still be selected. A shown one
    // whose target is not in the host list skips the masks altogether and goes straight to
    // ChooseBlock.
    if (!IsActiveMaskShown()) {
        testActive = false;
    } else if (IsTargetInHostList()) {
        if (!IsInteractive()) return false;
    } else {
        chooseOnly = true;
    }
    if (!chooseOnly) {
        RequestUpdate();
        UpdateCanvasMetrics();
        const FloatPoint q = ToMaskSpace(point);
        mPressMaskPoint = q;
        mPressPoint = point;
        mPressed = true;
        mHitCode = testActive ? ActiveHandler()->HitTest(q) : 0;
        if (mHitCode == 0) SelectMaskAt(q);
        // Tested again because SelectMaskAt may have set the code; the handler is fetched
        // afterwards to match the layer now selected.
        if (mHitCode != 0) {
            GLMaskCtrlDispatch* handler = ActiveHandler();
            shape.shape = handler->CursorFor(mHitCode);
            return handler->Press(point, 1, modifiers, shape);
        }
        ClearDragState();
        if (IsLocked()) return false;
        // A miss inside the canvas ends here, and only one outside goes on to choose a block. With
        // an aspect of 1.778, (1.0, 0.5) stops and (1.9, 0.5) goes on.
        if (q.x >= 0.0f && q.x <= mAspect && q.y >= 0.0f && q.y <= 1.0f) return false;
    }
    lock.unlock();
    ChooseBlock(point);
    return false;
}

bool GLMaskCtrl::mouseMove(PairF point, int button, int modifiers, MouseShape& shape) {
    Lock lock(Mutex());
    if (button == 2 || !IsInteractive()) return false;
    // A code left by the press marks a drag, so hit testing is skipped and the grabbed part stays
    // the same wherever the pointer goes.
    if (mHitCode != 0) {
        if (button != 1) return false;
        GLMaskCtrlDispatch* handler = ActiveHandler();
        shape.shape = handler->CursorFor(mHitCode);
        const bool result = handler->Drag(point, 1, modifiers, shape);
        NotifyEffectChanged();
        return result;
    }
    GLMaskCtrlDispatch* handler = ActiveHandler();
    if (IsActiveMaskShown()) {
        const int code = handler->HitTest(ToMaskSpace(point));
        shape.shape = handler->CursorFor(code);
        handler->SetHoverCode(code);
    } else {
        shape.shape = 1;
    }
    return true;
}

bool GLMaskCtrl::mouseRelease(PairF point, int button, int modifiers, MouseShape& shape) {
    Lock lock(Mutex());
    if (button != 1) return false;
    // Set before the handler runs, so that its Release can still choose another shape.
    shape.shape = 0;
    if (IsInteractive() && mHitCode != 0 && mPressed) {
        const bool result = ActiveHandler()->Release(point, 1, modifiers, shape);
        // The drag is over: later moves hover again instead of being taken for a drag.
        ClearDragState();
        return result;
    }
    ClearDragState();
    return false;
}

void GLMaskCtrl::Paint(TimeKey) {
    Lock lock(Mutex());
    const std::shared_ptr<MaskChildEffect> mask = GetActiveMask();
    if (!mask || !IsVisible() || !IsTargetInHostList() || !mask->IsActiveAt(GetMaskEditTime())) return;
    // The metrics stay fixed while the button is held, so repaints during a drag do not change the
    // scale it is measured in.
    if (!mPressed) UpdateCanvasMetrics();
    ActiveHandler()->Paint();
}
