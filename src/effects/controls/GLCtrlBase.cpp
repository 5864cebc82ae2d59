/*
 * Gives on-canvas controls their common state, their link to the host, and the conversions of
 * points and times between the spaces they work in. The bound effect is kept as an id, and
 * GetEffect looks it up again in the host's blocks for the current target. ResolveTime answers -1
 * when no time can be found, and the geometry code tests for that before it reads a Transformer.
 * Points go from canvas to screen through a matrix and from there to the widget through the host.
 * Target, effect id, visibility and lock are shared state guarded by one recursive mutex. Without
 * a host, requests do nothing and queries return neutral defaults.
 */
#include "src/effects/controls/GLCtrlBase.h"

#include <cmath>

#include "src/model/effectmodel/MediaAttribute.h"
#include "src/gl/frames/VideoEffect.h"
#include "src/model/effectmodel/Attribute/BlockAttribute/IBlockAttribute.h"
#include "src/model/effectmodel/Attribute/EffectSettingBase.h"
#include "src/effects/controls/CanChooseBlock.h"
#include "src/effects/controls/CtrlPainter.h"
#include "src/effects/controls/GLController.h"
#include "src/effects/controls/NormalRect.h"
#include "src/effects/geometry/Transformer/Transformer.h"
#include "src/foundation/utils/CanvasInfo.h"
#include "src/foundation/utils/MvpMatrices.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr double kPi = 3.14159265358979323846;

// Answers null when the block has no attribute of that name, or when the effect found is not a
// VideoEffect.
std::shared_ptr<VideoEffect> FindIn(const std::shared_ptr<IBlockAttribute>& block, const char* name,
                                    const std::string& id) {
    std::shared_ptr<MediaAttribute> attribute = block->GetAttribute(name);
    if (!attribute) return nullptr;
    return std::dynamic_pointer_cast<VideoEffect>(attribute->FindEffectById(id));
}

// Points run from 0 to 1 while the matrix works from -1 to 1, so the point is stretched before the
// product and shrunk after it: 0.75 goes in as 0.5, and a result of 0.5 comes out as 0.75.
PairF Map(const Mat4& matrix, PairF point, float depth) {
    const Vec4 r = Mat4MulVec4(matrix, {static_cast<float>(2.0 * point.x.value - 1.0),
                                        static_cast<float>(2.0 * point.y.value - 1.0), depth, 1.0f});
    return PairF(ValueKey((r[0] + 1.0) / 2.0), ValueKey((r[1] + 1.0) / 2.0));
}

// Undoes Map by sending the point through the inverse matrix. Each element is checked first,
// because one infinite or NaN value would spoil the mapped point.
PairF MapInverse(const Mat4& matrix, PairF point) {
    const Mat4 inverse = Mat4Inverse(matrix);
    for (float v : inverse.m) {
        // A frame without size gives a singular matrix: there is no point to map back to.
        if (!std::isfinite(v)) return point;
    }
    return Map(inverse, point, -1.0f);
}

}  // namespace

GLCtrlBase::GLCtrlBase() = default;
GLCtrlBase::~GLCtrlBase() = default;

// The painter is made on first use, under the mutex so that two threads cannot both create it. The
// control keeps ownership; callers get a reference only.
CtrlPainter& GLCtrlBase::GetPainter() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!mPainter) mPainter = std::make_unique<CtrlPainter>(this);
    return *mPainter;
}

// ---- slots ---------------------------------------------------------------------------------------

bool GLCtrlBase::mouseRelease(PairF, int, int, MouseShape&) {
    // Only the pointer state ends here; keyboard activity lasts until SetActive(false), as on a
    // focus loss.
    SetPointerActive(false);
    return false;
}

bool GLCtrlBase::focusOut() {
    SetActive(false);
    return true;
}

// The base creates nothing: it drops its reference to the request and answers false.
bool GLCtrlBase::BeginCreate(std::shared_ptr<GLCreateInfo> info) {
    info.reset();
    return false;
}

void GLCtrlBase::Cancel() {
    SetPointerActive(false);
}

void GLCtrlBase::SetActive(bool active) {
    SetPointerActive(active);
    SetKeyboardActive(active);
}

// A given flag overrides the control's own state, so a true flag enables even a locked control; a
// null flag falls back to visible and not locked. A negative result also ends pointer and keyboard
// activity. The flag itself is not stored.
bool GLCtrlBase::UpdateEnabled(const std::shared_ptr<bool>& flag) {
    Lock lock(mMutex);
    const bool result = flag ? *flag : (mVisible && !mLocked);
    if (!result) SetActive(false);
    return result;
}

// Works like UpdateEnabled, except that the fallback ignores the lock: a locked control can still
// be shown.
bool GLCtrlBase::UpdateVisible(const std::shared_ptr<bool>& flag) {
    Lock lock(mMutex);
    const bool result = flag ? *flag : mVisible;
    if (!result) SetActive(false);
    return result;
}

// Lets the host pick a target for the point and answers true only when it differs from the current
// one. Whether this control also implements CanChooseBlock is passed along for the host to use.
bool GLCtrlBase::ChooseBlock(PairF point) {
    const bool chooser = dynamic_cast<CanChooseBlock*>(this) != nullptr;
    const Target current = GetTarget();
    // The host takes its own mutex and may call back into this control; ours is not held here.
    if (!mHost) return false;
    const Target chosen = mHost->ChooseTarget(point, current, chooser);
    if (chosen == current) return false;
    // The mutex is taken only now, after the host has answered, to store the result.
    Lock lock(mMutex);
    mTarget = chosen;
    return true;
}

// Keeps the id, not the effect, so the control does not extend the effect's lifetime. A null
// effect clears the binding.
void GLCtrlBase::SetEffect(const std::shared_ptr<Effect>& effect) {
    Lock lock(mMutex);
    mBoundEffectId.clear();
    if (effect) mBoundEffectId = effect->GetId();
}

// ---- state ---------------------------------------------------------------------------------------

bool GLCtrlBase::IsVisible() {
    Lock lock(mMutex);
    return mVisible;
}

// Only stores the flag; activity ends when UpdateVisible or UpdateEnabled next answers false.
void GLCtrlBase::SetVisible(bool visible) {
    Lock lock(mMutex);
    mVisible = visible;
}

bool GLCtrlBase::IsLocked() {
    Lock lock(mMutex);
    return mLocked;
}

void GLCtrlBase::SetLocked(bool locked) {
    Lock lock(mMutex);
    mLocked = locked;
    // Locking in mid-drag must end the drag. Cancel runs with the mutex held, so an override may
    // lock it again on this thread but should not wait for another thread that needs it.
    if (locked) Cancel();
}

bool GLCtrlBase::IsInteractive() {
    Lock lock(mMutex);
    return mVisible && !mLocked;
}

GLCtrlBase::Target GLCtrlBase::GetTarget() {
    Lock lock(mMutex);
    return mTarget;
}

void GLCtrlBase::SetTarget(const Target& target) {
    Lock lock(mMutex);
    mTarget = target;
}

std::string GLCtrlBase::GetBoundEffectId() {
    Lock lock(mMutex);
    return mBoundEffectId;
}

// Looks the effect up on each call, first among the video effects and then among the text effects,
// so an effect that has left the block is no longer returned. Callers must expect null: no host,
// no block or no match.
std::shared_ptr<VideoEffect> GLCtrlBase::GetEffect() {
    Lock lock(mMutex);
    const std::shared_ptr<IBlockAttribute> block = GetBlocks(mTarget);
    if (!block) return nullptr;
    if (auto found = FindIn(block, "VideoAttribute", mBoundEffectId)) return found;
    return FindIn(block, "TextAttribute", mBoundEffectId);
}

// Passes the result of a fresh lookup to BindEffect. That can be null, so an override has to cope
// with it.
void GLCtrlBase::Rebind() {
    BindEffect(GetEffect());
}

void GLCtrlBase::NotifyEffectChanged() {
    if (auto effect = GetEffect()) effect->PostChangeEvent();
}

GLPainter* GLCtrlBase::GetGLContext() {
    return mHost ? mHost->GetPainter() : nullptr;
}

// ---- host services -------------------------------------------------------------------------------

void GLCtrlBase::ShowPopup(const PopupContent& menu) {
    if (mHost) mHost->ShowPopup(this, menu);
}

std::vector<int> GLCtrlBase::QueryHostList(const PopupContent& menu) {
    return mHost ? mHost->QueryList(this, menu) : std::vector<int>{};
}

void GLCtrlBase::PushCommand(const std::shared_ptr<CBaseCommand>& command) {
    if (mHost) mHost->PushCommand(command, 0);
}

void GLCtrlBase::NotifyTargetSelected(const Target& target) {
    if (mHost) mHost->SelectTarget(target, 0);
}

void GLCtrlBase::NotifyHost(const std::vector<ControllerHint>& hints) {
    if (mHost) mHost->NotifyHints(hints);
}

void GLCtrlBase::RequestRepaint() {
    if (mHost) mHost->RequestRepaint();
}

void GLCtrlBase::RequestRender() {
    if (mHost) mHost->RequestRender();
}

void GLCtrlBase::RequestUpdate() {
    if (mHost) mHost->RequestUpdate();
}

void GLCtrlBase::SeekTo(const TimeKey& time) {
    if (mHost) mHost->SeekTo(time);
}

// Without a host this returns a default TimeKey, not the -1 that ResolveTime uses for "none".
TimeKey GLCtrlBase::ToPlayTime(const Target& target, const TimeKey& time) {
    return mHost ? mHost->ConvertTargetTime(target, time) : TimeKey();
}

void GLCtrlBase::FocusView() {
    if (mHost) mHost->FocusDevice();
}

// A target may have several blocks; the first one stands for it. Null means there is no host or
// the host knows no block for the target.
std::shared_ptr<IBlockAttribute> GLCtrlBase::GetBlocks(const Target& target) {
    if (!mHost) return nullptr;
    const std::vector<GLController::Block> blocks = mHost->GetBlocks(target);
    return blocks.empty() ? nullptr : blocks.front();
}

// Keeps just the targets of the host's entries, in the host's order.
std::vector<GLCtrlBase::Target> GLCtrlBase::GetHostList() {
    std::vector<Target> targets;
    if (!mHost) return targets;
    for (const GLController::HostEntry& entry : mHost->GetHostList()) targets.push_back(entry.target);
    return targets;
}

std::vector<GLCtrlBase::Target> GLCtrlBase::GetEnclosingTargets(const Target& target) {
    return mHost ? mHost->QueryHostList(target) : std::vector<Target>{};
}

PairF GLCtrlBase::GetViewportSize() {
    return mHost ? mHost->GetScreenSize() : PairF();
}

ValueKey GLCtrlBase::GetAspectRatio() {
    return mHost ? mHost->GetAspectRatio() : ValueKey(1.0);
}

// The fallback of 1920 by 1080 keeps size calculations away from zero while no host is attached.
PairF GLCtrlBase::GetCanvasSize() {
    return mHost ? mHost->GetCanvasSize() : PairF(ValueKey(1920.0), ValueKey(1080.0));
}

ValueKey GLCtrlBase::GetZoom() {
    return mHost ? mHost->GetZoom() : ValueKey(1.0);
}

double GLCtrlBase::GetPixelRatio() {
    return mHost ? mHost->GetPixelRatio() : 1.0;
}

PairF GLCtrlBase::GetPixelScale() {
    return mHost ? mHost->GetPixelScale() : PairF(ValueKey(1.0), ValueKey(1.0));
}

ValueKey GLCtrlBase::GetViewZoom() {
    return mHost ? mHost->GetValueOrOne() : ValueKey(1.0);
}

void GLCtrlBase::NotifyPan(PairF offset) {
    if (mHost) mHost->NotifyPointA(offset);
}

void GLCtrlBase::NotifyDoubleClick(PairF point) {
    if (mHost) mHost->NotifyPointB(point);
}

void GLCtrlBase::NotifyZoom(ValueKey change, PairF anchor) {
    if (mHost) mHost->NotifyPointPair(change, anchor);
}

// Without a host the point comes back unchanged, as if widget and screen were the same space;
// WidgetToScreen does likewise.
PairF GLCtrlBase::ScreenToWidget(PairF point) {
    return mHost ? mHost->MapToWidget(point) : point;
}

PairF GLCtrlBase::WidgetToScreen(PairF point) {
    return mHost ? mHost->MapToCanvas(point) : point;
}

TimeKey GLCtrlBase::ConvertTime(const Target& target, int timeMode) {
    return mHost ? mHost->ConvertEditTime(target, timeMode) : TimeKey();
}

TimeKey GLCtrlBase::ConvertDisplayTime(const Target& target, int timeMode) {
    return mHost ? mHost->ConvertDisplayTime(target, timeMode) : TimeKey();
}

// ---- times ---------------------------------------------------------------------------------------

TimeKey GLCtrlBase::ResolveTime(Target target, std::shared_ptr<Effect> effect,
                                std::shared_ptr<EffectSettingBase> setting, bool display) {
    // Empty arguments are filled in step by step: the control's own target, then the bound effect,
    // then that effect's first setting. A setting passed by the caller wins, and the effect is
    // then not looked at.
    if (!target) target = GetTarget();
    if (!target) return TimeKey(-1.0);
    if (!setting) {
        if (!effect) effect = GetEffect();
        if (!effect) return TimeKey(-1.0);
        const auto settings = effect->GetSettings();
        if (settings.empty() || !settings.front()) return TimeKey(-1.0);
        setting = settings.front();
    }
    // The setting's time mode tells the host how to convert, so settings of different modes can
    // give different times for the same target.
    const int mode = setting->GetTimeMode();
    return display ? ConvertDisplayTime(target, mode) : ConvertTime(target, mode);
}

TimeKey GLCtrlBase::GetEditTime(Target target, std::shared_ptr<Effect> effect,
                                std::shared_ptr<EffectSettingBase> setting) {
    return ResolveTime(std::move(target), std::move(effect), std::move(setting), false);
}

TimeKey GLCtrlBase::GetDisplayTime(Target target, std::shared_ptr<Effect> effect,
                                   std::shared_ptr<EffectSettingBase> setting) {
    return ResolveTime(std::move(target), std::move(effect), std::move(setting), true);
}

// Uses the anchor position setting for the time mode, so position, size and rotation of a
// Transformer are all read at that one time. Answers -1 when there is no Transformer.
TimeKey GLCtrlBase::GetTransformerTime(Target target, std::shared_ptr<Transformer> transformer) {
    if (!transformer) transformer = FindTransformer(target);
    if (!transformer) return TimeKey(-1.0);
    return GetEditTime(target, transformer, transformer->GetAnchorPositionSetting());
}

// ---- geometry ------------------------------------------------------------------------------------

std::shared_ptr<Transformer> GLCtrlBase::FindTransformer(Target target) {
    if (!target) target = GetTarget();
    if (!target) return nullptr;
    const std::shared_ptr<IBlockAttribute> block = GetBlocks(target);
    if (!block) return nullptr;
    const std::shared_ptr<MediaAttribute> attribute = block->GetAttribute("VideoAttribute");
    if (!attribute) return nullptr;
    for (const auto& effect : attribute->GetEnabledEffectsOfResource("Transformer")) {
        // The first enabled Transformer decides; later ones are not considered.
        return std::dynamic_pointer_cast<Transformer>(effect);
    }
    return nullptr;
}

// Answers a target only when exactly one encloses the current one. None, or two and more, gives
// null, since there would be no single choice.
GLCtrlBase::Target GLCtrlBase::EnclosingTarget() {
    const std::vector<Target> enclosing = GetEnclosingTargets(GetTarget());
    if (enclosing.size() != 1) return nullptr;
    return enclosing.front();
}

// Reads the placement of the enclosing target. On false the three outputs are left as they were,
// so callers must not use them.
bool GLCtrlBase::GetBlockTransform(PairF& position, PairF& size, ValueKey& rotation) {
    const Target outer = EnclosingTarget();
    // Needed because FindTransformer would replace a null target with the control's own.
    if (!outer) return false;
    const std::shared_ptr<Transformer> transformer = FindTransformer(outer);
    const TimeKey t = GetTransformerTime(outer, transformer);
    if (!transformer || t < TimeKey(0.0)) return false;
    const ValueKey aspect = GetAspectRatio();
    position = transformer->AnchorCanvasPoint(t, aspect);
    size = transformer->ScaledSize(t, aspect, true);
    rotation = transformer->CenterRotationAt(t);
    return true;
}

// Always fills its outputs, with the rotation in degrees. Without a usable Transformer or time,
// the canvas is the full unit rectangle: centre 0.5, size 1, no rotation.
void GLCtrlBase::GetCanvasRect(PairF& position, PairF& size, ValueKey& rotation) {
    const Target target = GetTarget();
    const std::shared_ptr<Transformer> transformer = FindTransformer(target);
    const TimeKey t = GetTransformerTime(target, transformer);
    if (!transformer || t < TimeKey(0.0)) {
        position = PairF(ValueKey(0.5), ValueKey(0.5));
        size = PairF(ValueKey(1.0), ValueKey(1.0));
        rotation = ValueKey(0.0);
    } else {
        const ValueKey aspect = GetAspectRatio();
        position = transformer->AnchorCanvasPoint(t, aspect);
        size = transformer->ScaledSize(t, aspect, true);
        rotation = transformer->CenterRotationAt(t);
    }
    // A rectangle supplied by the host replaces whatever was worked out above; GetCanvasMatrix
    // gives it the same precedence, so the drawn frame and the point mapping agree.
    if (mHost) {
        if (const std::shared_ptr<NormalRect> rect = mHost->GetCanvasRect()) {
            position = rect->GetRect();
            size = rect->size;
            rotation = rect->rotation;
        }
    }
}

// A null target, a missing Transformer or a negative time yields a default Mat4. The null test
// comes first because the lookups below would fall back to the control's own target.
Mat4 GLCtrlBase::MatrixOf(const Target& target) {
    if (!target) return Mat4();
    const std::shared_ptr<Transformer> transformer = FindTransformer(target);
    const TimeKey t = GetTransformerTime(target, transformer);
    if (!transformer || t < TimeKey(0.0)) return Mat4();
    return transformer->ComputeMvpAt(t, GetPixelScale(), GetViewportSize()).GetTransform();
}

// Builds the matrix from the host's rectangle if there is one, and otherwise from the current
// target's Transformer.
Mat4 GLCtrlBase::GetCanvasMatrix() {
    if (mHost) {
        if (const std::shared_ptr<NormalRect> rect = mHost->GetCanvasRect()) {
            const PairF scale = GetPixelScale();
            const CanvasInfo canvas(scale.x.ToInt(), scale.y.ToInt(), ValueKey(1.0), ValueKey(-1.0));
            // The rectangle stores degrees and ComputeMvp is given radians: 180 becomes about
            // 3.1416.
            return ComputeMvp(canvas, rect->GetRect(), rect->size,
                              ValueKey(rect->rotation.value * kPi / 180.0), false)
                .GetTransform();
        }
    }
    return MatrixOf(GetTarget());
}

Mat4 GLCtrlBase::GetBlockMatrix() {
    return MatrixOf(EnclosingTarget());
}

PairF GLCtrlBase::MapToScreen(PairF point) {
    return Map(GetCanvasMatrix(), point, 0.0f);
}

// The inverse of MapToScreen: controls use it to bring a pointer position into the coordinates of
// the canvas rectangle, whatever its position, size or rotation. If the matrix cannot be inverted,
// the point returns unchanged.
PairF GLCtrlBase::MapFromScreen(PairF point) {
    return MapInverse(GetCanvasMatrix(), point);
}

// Same mapping as MapToScreen, but relative to the single enclosing target instead of the
// control's own.
PairF GLCtrlBase::MapBlockToScreen(PairF point) {
    return Map(GetBlockMatrix(), point, 0.0f);
}

PairF GLCtrlBase::MapScreenToBlock(PairF point) {
    return MapInverse(GetBlockMatrix(), point);
}

// Two steps in a fixed order: the matrix places the canvas point on the screen, then the host maps
// that to the widget.
PairF GLCtrlBase::CanvasToWidget(PairF point) {
    return ScreenToWidget(MapToScreen(point));
}

bool GLCtrlBase::IsTargetInHostList() {
    const Target target = GetTarget();
    if (!target) return false;
    const std::vector<Target> list = GetHostList();
    // The list is searched from its end; the direction affects only how soon a match is found, not
    // the answer.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it == target) return true;
    }
    return false;
}
