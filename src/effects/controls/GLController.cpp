/*
 * Routes device input to a list of controls worked out afresh for each event, and switches which
 * control edits the selected effect. A press goes from the device through PointerEvent to the
 * controls in dispatch order until one takes it. A control may call ChooseTarget on the way, which
 * swaps the active control and its target under the same recursive mutex. Controls made for
 * effects are kept by name until the destructor, so the raw pointers in the lists and in
 * mActiveControl stay valid that long. Menus are shown outside the locked scopes, because they may
 * run an event loop.
 */
#include "src/effects/controls/GLController.h"

#include <algorithm>

#include "src/model/effectmodel/MediaAttribute.h"
#include "src/gl/frames/VideoEffect.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/IBlockAttribute.h"
#include "src/effects/controls/CanChooseBlock.h"
#include "src/effects/controls/GLControlFactory.h"
#include "src/effects/controls/GLCtrlBase.h"
#include "src/effects/controls/NormalRect.h"
#include "src/gl/opengl/GLDevice.h"

using Lock = std::lock_guard<std::recursive_mutex>;

// Wires the device, then builds the default control and whichever built-in controls the flags ask
// for: flags of 5 (1 + 4) give reference lines and a viewport control but no split control.
GLController::GLController(GLDevice* device, GLPainter* painter, std::function<void()> update, int flags,
                           std::unique_ptr<GLCtrlBase> transformControl,
                           std::shared_ptr<GLControlFactory> factory)
    : mDevice(device),
      mPainter(painter),
      mUpdateCallback(std::move(update)),
      mFactory(factory ? std::move(factory) : std::make_shared<GLControlFactory>()) {
    if (mDevice) {
        // The handlers capture this, so the destructor has to replace them before the controller
        // goes away, and the device has to outlive the controller.
        mDevice->SetEventCallbacks(
            [this](PairF p, int b, int m) { return mousePress(p, b, m); },
            [this](PairF p, int b, int m) { return mouseMove(p, b, m); },
            [this](PairF p, int b, int m) { return mouseRelease(p, b, m); },
            [this](PairF p, int b, int m) { return mouseDoubleClick(p, b, m); },
            [this](PairF p, int k, int m) { return keyPress(p, k, m); },
            [this](PairF p, int k, int m) { return keyRelease(p, k, m); },
            [this](const std::u16string& t) { return stringInsert(t); }, [this] { return focusOut(); },
            [this](MouseShape& s) { return dragEnter(s); },
            [this](PairF p, MouseShape& s) { return dragMove(p, s); },
            [this](MouseShape& s) { return dragLeave(s); }, [this](MouseShape& s) { return drop(s); },
            [this](PairF p, int d, int m) { return wheel(p, d, m); });
    }
    if (!transformControl) transformControl = mFactory->MakeTransformControl();
    // A factory that makes none still leaves the controller a default control to fall back to.
    if (!transformControl) transformControl = GLControlFactory().MakeTransformControl();
    // The raw pointer is taken before the owner moves into the map: the owner is empty afterwards,
    // while the object's address stays the same.
    GLCtrlBase* transform = transformControl.get();
    Attach(transform);
    // The map is empty here, so the default control always goes in under its own name.
    mControls.emplace(transform->GetName(), std::move(transformControl));
    mActiveControl = transform;
    mTransformControl = transform;

    if (flags & kRefLineControl) {
        mRefLineControl = mFactory->MakeRefLineControl();
        Attach(mRefLineControl.get());
        mBuiltInControls.push_back(mRefLineControl.get());
    }
    if (flags & kSplitControl) {
        mSplitControl = mFactory->MakeSplitControl();
        Attach(mSplitControl.get());
        // The split control has a list of its own because dispatch ranks it ahead of the active
        // control, and the other built-in controls after it.
        mSplitControls.push_back(mSplitControl.get());
    }
    if (flags & kViewportControl) {
        mViewportControl = mFactory->MakeViewportControl();
        Attach(mViewportControl.get());
        mBuiltInControls.push_back(mViewportControl.get());
    }
}

GLController::~GLController() {
    // Empty callbacks take the place of the handlers first, so that no event reaches a
    // half-destroyed controller.
    if (mDevice) mDevice->SetEventCallbacks({}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {});
    Lock lock(mMutex);
    mActiveControl = nullptr;
    mTransformControl = nullptr;
    // The lists of raw pointers are emptied before the owners are reset, so they never refer to a
    // control that is already destroyed.
    mSplitControls.clear();
    mBuiltInControls.clear();
    mControls.clear();
    mRefLineControl.reset();
    mViewportControl.reset();
    mSplitControl.reset();
    mPendingPopup.reset();
    mCanvasRect.reset();
}

void GLController::Attach(GLCtrlBase* control) {
    if (control) control->SetController(this);
}

// ---- callbacks and forwarders --------------------------------------------------------------------

void GLController::SetQueryCallbacks(EditTimeCallback editTime, EditTimeCallback displayTime,
                                     TargetTimeCallback targetTime, HostListCallback hostList,
                                     BlocksCallback blocks, BlocksCallback placementBlocks) {
    mEditTime = std::move(editTime);
    mDisplayTime = std::move(displayTime);
    mTargetTime = std::move(targetTime);
    mHostList = std::move(hostList);
    mBlocks = std::move(blocks);
    mPlacementBlocks = std::move(placementBlocks);
}

void GLController::SetGeometryCallbacks(RepaintCallback repaint, VoidCallback render,
                                        TargetChosenCallback targetChosen, SeekCallback seek,
                                        CommandCallback pushCommand, VoidCallback stored,
                                        VoidCallback targetKept, VoidCallback refLinesChanged,
                                        NotifyCallback notify) {
    mRepaint = std::move(repaint);
    mRender = std::move(render);
    mTargetChosen = std::move(targetChosen);
    mSeek = std::move(seek);
    mPushCommand = std::move(pushCommand);
    mStored = std::move(stored);
    mTargetKept = std::move(targetKept);
    // This callback is not stored here but handed to the control through the factory; without a
    // reference-line control it is dropped.
    if (mRefLineControl)
        mFactory->SetRefLinesChangedCallback(mRefLineControl.get(), std::move(refLinesChanged));
    mNotify = std::move(notify);
}

void GLController::SetMappingCallbacks(SizeCallback canvasSize, ValueCallback zoom, SizeCallback pixelScale,
                                       MapCallback toCanvas, MapCallback toWidget, PointCallback pan,
                                       ZoomStepCallback zoomStep, ValueCallback viewZoom,
                                       PointCallback fitToggle, VoidCallback refresh,
                                       RecordListCallback recordList) {
    mCanvasSize = std::move(canvasSize);
    mZoom = std::move(zoom);
    mPixelScale = std::move(pixelScale);
    mToCanvas = std::move(toCanvas);
    mToWidget = std::move(toWidget);
    mPan = std::move(pan);
    mZoomStep = std::move(zoomStep);
    mViewZoom = std::move(viewZoom);
    mFitToggle = std::move(fitToggle);
    mRefresh = std::move(refresh);
    mRecordList = std::move(recordList);
    // The mappers are passed on without a move, because MapToCanvas and MapToWidget go on using
    // the members. Setting new callbacks renews both places together.
    if (mDevice) mDevice->SetPointMappers(mToCanvas, mToWidget);
}

void GLController::SetHintCallback(HintCallback hints) {
    mHints = std::move(hints);
}

void GLController::NotifyHints(const std::vector<ControllerHint>& hints) {
    if (mHints) mHints(hints);
}

void GLController::SetPopupQueryCallback(PopupQueryCallback query) {
    Lock lock(mMutex);
    mPopupQuery = std::move(query);
}

// Records who asks before the menu opens, since the answer can come as the return value or later
// through DeliverPopupChoice. A path that is not empty clears the record, an empty one leaves it
// waiting. A new query drops any older record, even when it then returns early for want of a
// callback or a control.
std::vector<int> GLController::QueryList(GLCtrlBase* control, const PopupContent& menu) {
    PopupQueryCallback query;
    {
        Lock lock(mMutex);
        // A copy is taken so that the call can run after the lock is released, even if
        // SetPopupQueryCallback replaces the member in the meantime.
        query = mPopupQuery;
        mAwaitingChoice.reset();
        if (!query || !control) return {};
        mAwaitingChoice = std::make_shared<RecordedPopupContent>(RecordedPopupContent{control, menu});
    }
    // A menu runs its own event loop: no mutex of ours may be held while it is open.
    std::vector<int> path = query(menu);
    if (!path.empty()) {
        Lock lock(mMutex);
        mAwaitingChoice.reset();
    }
    return path;
}

bool GLController::DeliverPopupChoice(const std::vector<int>& path) {
    Lock lock(mMutex);
    // The record is taken out before the control is called, so a control that opens another menu
    // from OnPopupChosen can record a new wait that nothing here clears afterwards. A second
    // delivery for the same menu finds no record and returns false.
    const std::shared_ptr<RecordedPopupContent> awaiting = std::move(mAwaitingChoice);
    mAwaitingChoice.reset();
    if (!awaiting) return false;
    awaiting->control->OnPopupChosen(awaiting->menu, path);
    return true;
}

TimeKey GLController::ConvertEditTime(const Target& target, int mode) {
    return mEditTime ? mEditTime(target, mode) : TimeKey();
}

TimeKey GLController::ConvertDisplayTime(const Target& target, int mode) {
    return mDisplayTime ? mDisplayTime(target, mode) : TimeKey();
}

TimeKey GLController::ConvertTargetTime(const Target& target, const TimeKey& time) {
    return mTargetTime ? mTargetTime(target, time) : TimeKey();
}

std::vector<GLController::HostEntry> GLController::GetHostList() {
    return mHostList ? mHostList() : std::vector<HostEntry>{};
}

std::vector<GLController::Block> GLController::GetBlocks(const Target& target) {
    return mBlocks ? mBlocks(target) : std::vector<Block>{};
}

std::vector<GLController::Block> GLController::GetPlacementBlocks(const Target& target) {
    return mPlacementBlocks ? mPlacementBlocks(target) : std::vector<Block>{};
}

int GLController::RequestRepaint() {
    return mRepaint ? mRepaint() : 0;
}

void GLController::RequestRender() {
    if (mRender) mRender();
}

void GLController::SelectTarget(const Target& target, int hint) {
    if (mTargetChosen) mTargetChosen(target, hint);
}

void GLController::SeekTo(const TimeKey& time) {
    if (mSeek) mSeek(time);
}

void GLController::PushCommand(const std::shared_ptr<CBaseCommand>& command, int hint) {
    if (mPushCommand) mPushCommand(command, hint);
}

void GLController::Notify(int value) {
    if (mNotify) mNotify(value);
}

PairF GLController::GetCanvasSize() {
    return mCanvasSize ? mCanvasSize() : PairF(ValueKey(1920.0), ValueKey(1080.0));
}

ValueKey GLController::GetZoom() {
    return mZoom ? mZoom() : ValueKey(1.0);
}

PairF GLController::GetPixelScale() {
    return mPixelScale ? mPixelScale() : PairF(ValueKey(1.0), ValueKey(1.0));
}

double GLController::GetPixelRatio() const {
    return mDevice ? mDevice->pixelRatio() : 1.0;
}

// Without mappers canvas and widget coordinates coincide, which agrees with the fallback zoom and
// pixel scale of 1.
PairF GLController::MapToCanvas(PairF point) {
    return mToCanvas ? mToCanvas(point) : point;
}

PairF GLController::MapToWidget(PairF point) {
    return mToWidget ? mToWidget(point) : point;
}

// The refresh comes after the pan so that it works on the moved view. It is sent even when no pan
// callback is set.
void GLController::NotifyPointA(PairF offset) {
    if (mPan) mPan(offset);
    if (mRefresh) mRefresh();
}

void GLController::NotifyPointPair(ValueKey step, PairF anchor) {
    if (mZoomStep) mZoomStep(step, anchor);
    if (mRefresh) mRefresh();
}

// Asks a different callback from the one behind GetZoom, so the two values may differ; both fall
// back to 1.
ValueKey GLController::GetValueOrOne() {
    return mViewZoom ? mViewZoom() : ValueKey(1.0);
}

void GLController::NotifyPointB(PairF point) {
    if (mFitToggle) mFitToggle(point);
    if (mRefresh) mRefresh();
}

std::vector<GLController::Target> GLController::QueryHostList(const Target& record) {
    return mRecordList ? mRecordList(record) : std::vector<Target>{};
}

void GLController::RequestUpdate() {
    if (mUpdateCallback) mUpdateCallback();
}

void GLController::FocusDevice() {
    if (mDevice) mDevice->setFocus();
}

PairF GLController::GetScreenSize() const {
    return PairF(ValueKey(mWidth), ValueKey(mHeight));
}

// The width is cast before the division, as integer division would turn 1600 by 900 into 1 instead
// of about 1.78.
ValueKey GLController::GetAspectRatio() const {
    // An unsized screen has no shape yet; square stands in rather than a division by zero.
    return ValueKey(mHeight > 0 ? static_cast<double>(mWidth) / mHeight : 1.0);
}

// The caller gets shared ownership, so its rectangle stays alive when SetCanvasRect puts another
// in place.
std::shared_ptr<NormalRect> GLController::GetCanvasRect() {
    Lock lock(mMutex);
    return mCanvasRect;
}

void GLController::SetScreenSize(int width, int height) {
    mWidth = width;
    mHeight = height;
}

void GLController::SetCanvasRect(std::shared_ptr<NormalRect> rect) {
    Lock lock(mMutex);
    mCanvasRect = std::move(rect);
}

// ---- flags ---------------------------------------------------------------------------------------

void GLController::ApplyFlags(GLCtrlBase* control, bool visible, bool locked) {
    if (!control) return;
    control->SetVisible(visible);
    control->SetLocked(locked);
}

// While mAllControlsShown is on, the split and built-in controls keep their forced flags and
// changes of the two switches are only stored. SetAllControlsShown applies them when the mode
// ends.
void GLController::ApplyFlagsToLists() {
    if (mAllControlsShown) return;
    for (GLCtrlBase* c : mSplitControls) ApplyFlags(c, mShowControls, !mEnableControls);
    for (GLCtrlBase* c : mBuiltInControls) ApplyFlags(c, mShowControls, !mEnableControls);
}

void GLController::SetShowControls(bool show) {
    Lock lock(mMutex);
    mShowControls = show;
    // The active control follows the switch at once, whether or not the other controls are being
    // forced visible. The lock is the inverse of the enable switch.
    ApplyFlags(mActiveControl, mShowControls, !mEnableControls);
    ApplyFlagsToLists();
}

bool GLController::IsShowControls() {
    Lock lock(mMutex);
    return mShowControls;
}

void GLController::SetEnableControls(bool enable) {
    Lock lock(mMutex);
    mEnableControls = enable;
    ApplyFlags(mActiveControl, mShowControls, !mEnableControls);
    // The viewport control has an enabled state besides its lock, and that state follows the
    // switch even while mAllControlsShown holds back the lock change.
    if (mViewportControl) mFactory->SetViewportEnabled(mViewportControl.get(), enable);
    ApplyFlagsToLists();
}

void GLController::SetAllControlsShown(bool on) {
    Lock lock(mMutex);
    mAllControlsShown = on;
    if (on) {
        for (GLCtrlBase* c : mSplitControls) ApplyFlags(c, true, false);
        for (GLCtrlBase* c : mBuiltInControls) ApplyFlags(c, true, false);
    } else {
        // The mode flag is already false here, so the helper does not return early. It applies the
        // current switches, including any change made while the mode was on.
        ApplyFlagsToLists();
    }
}

// ---- controls ------------------------------------------------------------------------------------

GLCtrlBase* GLController::GetActiveControl() {
    Lock lock(mMutex);
    return mActiveControl;
}

// Effects with the same control name share one control, so CreateCtrl runs only for the first of
// them. The default control is in the same map and is found by its own name too. The effect must
// not be null, and the caller holds the mutex.
GLCtrlBase* GLController::ControlFor(const std::shared_ptr<VideoEffect>& effect) {
    const std::string name = effect->GetCtrlName();
    auto found = mControls.find(name);
    if (found != mControls.end()) return found->second.get();
    std::unique_ptr<GLCtrlBase> made(effect->CreateCtrl(name));
    // A failed creation is not filed, so the next lookup under this name asks the effect again.
    if (!made) return nullptr;
    GLCtrlBase* control = made.get();
    Attach(control);
    mControls.emplace(name, std::move(made));
    return control;
}

// Hands editing to the effect's control, or to the default control when there is no effect or it
// brings no control. A different control that loses the role first lets go of its effect and
// target, so that two controls do not edit at once. If the same control stays active, it is bound
// anew without being cleared.
void GLController::SetActiveEffect(const std::shared_ptr<VideoEffect>& effect, const Target& target) {
    Lock lock(mMutex);
    GLCtrlBase* control = effect ? ControlFor(effect) : nullptr;
    if (control) {
        if (mActiveControl && mActiveControl != control) {
            mActiveControl->BindEffect(nullptr);
            mActiveControl->SetTarget(nullptr);
        }
        mActiveControl = control;
        // The two switches reach the active control and the built-in lists only, so a control that
        // was inactive may hold outdated flags and takes the current ones here.
        control->SetVisible(mShowControls);
        control->SetLocked(!mEnableControls);
        // The target goes in before the effect, so BindEffect already finds the new target in
        // place.
        control->SetTarget(target);
        control->BindEffect(effect);
        return;
    }
    // The default control is not cleared when it is active already, since it receives its new
    // target just below.
    if (mActiveControl && mActiveControl != mTransformControl) {
        mActiveControl->BindEffect(nullptr);
        mActiveControl->SetTarget(nullptr);
    }
    mActiveControl = mTransformControl;
    if (mActiveControl) {
        mActiveControl->SetTarget(target);
        mActiveControl->Rebind();
    }
}

// Walks the host list from its last entry back and takes the first one with an effect whose
// control reports the point inside. With entries A, B, C, the active control on C and the point
// inside both A and B, the answer is B. Without a hit the answer is the current target, or none if
// emptyWhenNothing is set.
GLController::Target GLController::ChooseTarget(PairF point, const Target& current, bool emptyWhenNothing) {
    Lock lock(mMutex);
    const std::vector<HostEntry> entries = GetHostList();
    const Target activeTarget = mActiveControl ? mActiveControl->GetTarget() : nullptr;
    Target chosen;
    std::shared_ptr<VideoEffect> chosenEffect;
    for (auto entry = entries.rbegin(); entry != entries.rend() && !chosen; ++entry) {
        // The active control's own target is passed over, so the search only finds something else
        // under the point.
        if (entry->target == activeTarget) continue;
        const std::vector<Block> blocks = GetBlocks(entry->target);
        if (blocks.empty() || !blocks.front()) continue;
        // Only the first block of an entry is examined, and its text attribute counts only when it
        // has no video attribute.
        std::shared_ptr<MediaAttribute> attribute = blocks.front()->GetAttribute("VideoAttribute");
        if (!attribute) attribute = blocks.front()->GetAttribute("TextAttribute");
        if (!attribute) continue;
        // Every effect of the attribute, group by group; the groups are a copy, so nothing is made.
        for (const auto& [group, effects] : attribute->GetEffectGroups()) {
            for (const auto& effect : effects) {
                auto video = std::dynamic_pointer_cast<VideoEffect>(effect);
                if (!video) continue;
                // The hit test belongs to the control, so looking up an effect here may create its
                // control without making it active. A missing control or one that is no
                // CanChooseBlock gives null and cannot be hit.
                auto* chooser = dynamic_cast<CanChooseBlock*>(ControlFor(video));
                if (chooser && chooser->ContainsBlockPoint(entry->target, effect, point)) {
                    chosen = entry->target;
                    chosenEffect = video;
                    // This leaves the innermost loop only; the check after it leaves the groups,
                    // and the outer loop's condition ends the walk over the entries.
                    break;
                }
            }
            if (chosen) break;
        }
    }
    if (!chosen && !emptyWhenNothing) chosen = current;
    Target result = chosen;
    if (chosen != current) {
        // A kept target turns the choice down: the caller gets the current target back, and the
        // host hears of it through mTargetKept instead of SelectTarget.
        if (mKeepTarget) {
            result = current;
            if (mTargetKept) mTargetKept();
        } else {
            SelectTarget(chosen, 0);
        }
    }
    // Follows the host callbacks, so this activation has the last word if one of them changed the
    // active control. After a miss chosenEffect is null, and the default control takes over the
    // resulting target.
    SetActiveEffect(chosenEffect, result);
    RequestRender();
    return result;
}

void GLController::PaintControls(TimeKey time) {
    Lock lock(mMutex);
    // No pointer is given, so only a busy control is moved to the front, and it is painted before
    // the others.
    for (GLCtrlBase* control : DispatchOrder()) control->Paint(time);
}

// Only records the menu; mouseRelease shows it after all controls have seen the release. The first
// request wins, and later ones are ignored until that menu has been taken.
void GLController::ShowPopup(GLCtrlBase* control, const PopupContent& menu) {
    Lock lock(mMutex);
    if (mPendingPopup || !control) return;
    mPendingPopup = std::make_shared<RecordedPopupContent>(RecordedPopupContent{control, menu});
}

// Without a reference-line control both lists stay as the caller passed them.
void GLController::GetRefLines(std::vector<RefLine>& horizontal, std::vector<RefLine>& vertical) {
    if (mRefLineControl) mRefLineControl->GetRefLines(horizontal, vertical);
}

void GLController::GetRefLineSegments(std::vector<RefLine>& segments) {
    if (mRefLineControl) mRefLineControl->GetRefLineSegments(segments);
}

// The split control gets its effect here and not through SetActiveEffect, so changing the
// selection leaves its source alone.
void GLController::SetSplitSource(const std::shared_ptr<VideoEffect>& source) {
    if (mSplitControl) mSplitControl->BindEffect(source);
}

void GLController::RefreshSplit() {
    if (mSplitControl) mFactory->ResetSplitPosition(mSplitControl.get());
}

// ---- dispatch ------------------------------------------------------------------------------------

std::vector<GLCtrlBase*> GLController::DispatchOrder(const PairF* pointer) {
    // At most one control is moved to the front: a busy built-in one, else the busy active one,
    // else a busy split one, so a running drag keeps getting events wherever the pointer goes.
    // With the viewport control busy, the order is viewport, split, active, reference lines.
    GLCtrlBase* first = nullptr;
    for (GLCtrlBase* c : mBuiltInControls) {
        if (c->IsBusy()) {
            first = c;
            break;
        }
    }
    if (!first && mActiveControl && mActiveControl->IsBusy()) first = mActiveControl;
    if (!first) {
        for (GLCtrlBase* c : mSplitControls) {
            if (c->IsBusy()) {
                first = c;
                break;
            }
        }
    }
    // A text standing in the middle of the comparison screen has its rotation handle on the split
    // line: without this the line took every press there and the handle could not be grabbed.
    if (!first && pointer && mActiveControl && mActiveControl->HasHandleAt(*pointer)) first = mActiveControl;
    std::vector<GLCtrlBase*> order;
    // Skips null and anything already listed, so the control moved to the front is not offered the
    // same event twice.
    auto add = [&](GLCtrlBase* c) {
        if (c && std::find(order.begin(), order.end(), c) == order.end()) order.push_back(c);
    };
    add(first);
    for (GLCtrlBase* c : mSplitControls) add(c);
    add(mActiveControl);
    for (GLCtrlBase* c : mBuiltInControls) add(c);
    return order;
}

// The handler is a member pointer, so presses and moves share one walk. The shape starts at 1 and
// is returned even when no control takes the event.
MouseShape GLController::PointerEvent(PairF pos, int button, int modifiers,
                                      bool (GLCtrlBase::*handler)(PairF, int, int, MouseShape&)) {
    MouseShape shape;
    shape.shape = 1;
    shape.scale = GetZoom();
    // The order is a snapshot, so a handler that swaps the active control does not disturb the
    // loop.
    for (GLCtrlBase* control : DispatchOrder(&pos)) {
        // Both facts are noted before the call, because the handler itself may change the active
        // control and its target.
        const bool wasActive = control == mActiveControl;
        const Target before = wasActive ? control->GetTarget() : nullptr;
        bool taken = (control->*handler)(pos, button, modifiers, shape);
        // Both comparisons are needed: the chosen block may bring a different control, or share
        // the same control and change only its target. Moves are not repeated this way.
        if (!taken && wasActive && handler == &GLCtrlBase::mousePress && mActiveControl &&
            (mActiveControl != control || mActiveControl->GetTarget() != before)) {
            // The press chose the block under the pointer: that block's control gets the same press
            // at once, so one press both selects a block and grabs it (once: a second miss leaves
            // the press to the controls after it, the viewport among them).
            control = mActiveControl;
            taken = control->mousePress(pos, button, modifiers, shape);
        }
        if (!taken) continue;
        // Another control starting a drag takes over from the active one.
        if (control != mActiveControl && mActiveControl && control->IsBusy()) {
            // Taking an event without becoming busy does not lead here, so a mere hover over
            // another control leaves the active one's work alone.
            mActiveControl->Cancel();
            RequestRender();
        }
        break;
    }
    return shape;
}

MouseShape GLController::mousePress(PairF pos, int button, int modifiers) {
    Lock lock(mMutex);
    return PointerEvent(pos, button, modifiers, &GLCtrlBase::mousePress);
}

MouseShape GLController::mouseMove(PairF pos, int button, int modifiers) {
    Lock lock(mMutex);
    // Each move asks for the focus, so the keys pressed next go to the device under the pointer.
    FocusDevice();
    return PointerEvent(pos, button, modifiers, &GLCtrlBase::mouseMove);
}

MouseShape GLController::mouseRelease(PairF pos, int button, int modifiers) {
    std::shared_ptr<RecordedPopupContent> popup;
    {
        Lock lock(mMutex);
        MouseShape shape;
        shape.scale = GetZoom();
        // The release goes to all controls, whatever they answer, so that each can end its own
        // drag or press state.
        for (GLCtrlBase* control : DispatchOrder()) control->mouseRelease(pos, button, modifiers, shape);
        // Cleared first: the control may ask for another menu while this one is shown.
        popup = std::move(mPendingPopup);
        mPendingPopup.reset();
    }
    // Outside the mutex: a synchronous host shows the menu from here.
    if (popup) popup->control->OnPopup(popup->menu);
    // A move without a button works out the cursor shape for the state after the release; the
    // shape filled in above is discarded. The move takes the lock itself.
    return mouseMove(pos, 0, modifiers);
}

MouseShape GLController::mouseDoubleClick(PairF pos, int button, int modifiers) {
    Lock lock(mMutex);
    MouseShape shape;
    shape.scale = GetZoom();
    // The first control to take the double click ends the walk. No position goes into the order,
    // so a handle under the pointer gets no precedence here.
    for (GLCtrlBase* control : DispatchOrder()) {
        if (control->mouseDoubleClick(pos, button, modifiers, shape)) break;
    }
    return shape;
}

MouseShape GLController::keyPress(PairF pos, int key, int modifiers) {
    Lock lock(mMutex);
    MouseShape shape;
    shape.scale = GetZoom();
    if (key == kKeyEscape) {
        // Escape reaches every built-in control before the normal walk, whatever they answer, so
        // one that has the event taken by an earlier control still sees it. The walk may offer it
        // to them again, so they have to cope with receiving it twice.
        for (GLCtrlBase* control : mBuiltInControls) control->keyPress(pos, key, modifiers, shape);
    }
    for (GLCtrlBase* control : DispatchOrder()) {
        if (control->keyPress(pos, key, modifiers, shape)) return shape;
    }
    // When no control takes the key, a move without a button refreshes the cursor shape with the
    // current modifiers. Key releases end the same way.
    return mouseMove(pos, 0, modifiers);
}

MouseShape GLController::keyRelease(PairF pos, int key, int modifiers) {
    Lock lock(mMutex);
    MouseShape shape;
    shape.scale = GetZoom();
    for (GLCtrlBase* control : DispatchOrder()) {
        if (control->keyRelease(pos, key, modifiers, shape)) return shape;
    }
    return mouseMove(pos, 0, modifiers);
}

bool GLController::stringInsert(const std::u16string& text) {
    Lock lock(mMutex);
    // Text goes to the active control alone, even while another control is busy.
    return mActiveControl && mActiveControl->stringInsert(text);
}

bool GLController::focusOut() {
    Lock lock(mMutex);
    bool any = false;
    // The call stands to the left of the ||, so a true result from one control does not
    // short-circuit the calls to those after it.
    for (GLCtrlBase* control : DispatchOrder()) any = control->focusOut() || any;
    return any;
}

// As in the other drag handlers, the zoom is written into the caller's shape before the controls
// see it, and the first taker ends the walk. False means that no control wanted the drag.
bool GLController::dragEnter(MouseShape& shape) {
    Lock lock(mMutex);
    shape.scale = GetZoom();
    for (GLCtrlBase* control : DispatchOrder()) {
        if (control->dragEnter(shape)) return true;
    }
    return false;
}

bool GLController::dragMove(PairF pos, MouseShape& shape) {
    Lock lock(mMutex);
    shape.scale = GetZoom();
    // The position goes to the controls but not into the order, so a drag from outside follows the
    // same precedence as dragEnter.
    for (GLCtrlBase* control : DispatchOrder()) {
        if (control->dragMove(pos, shape)) return true;
    }
    return false;
}

bool GLController::dragLeave(MouseShape& shape) {
    Lock lock(mMutex);
    shape.scale = GetZoom();
    for (GLCtrlBase* control : DispatchOrder()) {
        if (control->dragLeave(shape)) return true;
    }
    return false;
}

bool GLController::drop(MouseShape& shape) {
    Lock lock(mMutex);
    shape.scale = GetZoom();
    for (GLCtrlBase* control : DispatchOrder()) {
        if (control->drop(shape)) return true;
    }
    return false;
}

bool GLController::wheel(PairF pos, int direction, int modifiers) {
    Lock lock(mMutex);
    // When it is not busy, the viewport control is last in the order, so it gets the wheel turns
    // that no other control takes.
    for (GLCtrlBase* control : DispatchOrder()) {
        if (control->wheel(pos, direction, modifiers)) return true;
    }
    return false;
}
