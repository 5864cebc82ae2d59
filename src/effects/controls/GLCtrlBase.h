#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/effects/geometry/Transformer/RefLine.h"
#include "src/foundation/utils/Mat4.h"
#include "src/foundation/utils/MouseShape.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/TimeKey.h"
#include "src/foundation/utils/ValueKey.h"

class CBaseCommand;
class CtrlPainter;
class Effect;
class EffectSettingBase;
class GLController;
class GLPainter;
class IBlockAttribute;
class Transformer;
class VideoEffect;
struct ControllerHint;
struct GLCreateInfo;
struct PopupContent;

// The base of every on-canvas control: the operations its GLController calls, the binding to a target
// and an effect (kept by id, resolved again on every use so a deleted effect is never kept alive), the
// host services with their defaults, and the frame matrices with the point mappings built on them.
// Positions are normalised canvas points; each input operation returns true when the control took the
// event. Every accessor of the control's state takes its recursive mutex.
class GLCtrlBase {
public:
    using Target = std::shared_ptr<void>;

    GLCtrlBase();
    virtual ~GLCtrlBase();
    GLCtrlBase(const GLCtrlBase&) = delete;
    GLCtrlBase& operator=(const GLCtrlBase&) = delete;

    // ---- operations the host calls -------------------------------------------------------------
    virtual std::string GetName() = 0;
    virtual void BindEffect(const std::shared_ptr<Effect>& effect) = 0;
    virtual bool IsAvailable() { return true; }
    // The reference-line control fills the horizontal and vertical lines, and all of them in line order.
    virtual void GetRefLines(std::vector<RefLine>&, std::vector<RefLine>&) {}
    virtual void GetRefLineSegments(std::vector<RefLine>&) {}
    virtual bool mousePress(PairF, int, int, MouseShape&) { return false; }
    virtual bool mouseMove(PairF, int, int, MouseShape&) { return false; }
    virtual bool mouseRelease(PairF, int, int, MouseShape&);
    virtual bool mouseDoubleClick(PairF, int, int, MouseShape&) { return false; }
    virtual bool dragEnter(MouseShape&) { return false; }
    virtual bool dragMove(PairF, MouseShape&) { return false; }
    virtual bool dragLeave(MouseShape&) { return false; }
    virtual bool drop(MouseShape&) { return false; }
    virtual bool wheel(PairF, int, int) { return false; }
    virtual bool keyPress(PairF, int, int, MouseShape&) { return false; }
    virtual bool keyRelease(PairF, int, int, MouseShape&) { return false; }
    virtual bool stringInsert(const std::u16string&) { return false; }
    virtual bool focusOut();
    // A host asking the control to create something; the base takes no such request.
    virtual bool BeginCreate(std::shared_ptr<GLCreateInfo> info);
    virtual void FinishPending() {}
    virtual bool IsBusy() { return false; }
    // Whether a press at `point` would grab one of the control's handles (a corner, a rotation
    // handle) of the item it has selected; such a handle takes the press before the split line.
    virtual bool HasHandleAt(PairF) { return false; }
    virtual void Cancel();
    virtual void SetActive(bool active);
    // A control drops its pointer (or key) state when given false.
    virtual void SetPointerActive(bool) {}
    virtual void SetKeyboardActive(bool) {}
    virtual void OnPopup(PopupContent&) {}
    // The choice of a menu the host showed after OnPopup returned (empty path: none chosen).
    virtual void OnPopupChosen(const PopupContent&, const std::vector<int>&) {}
    virtual void Paint(TimeKey time) = 0;
    // The flag when given, else visible and not locked; false deactivates the control.
    virtual bool UpdateEnabled(const std::shared_ptr<bool>& flag = nullptr);
    // The flag when given, else visible; false deactivates the control.
    virtual bool UpdateVisible(const std::shared_ptr<bool>& flag = nullptr);
    // Asks the host for the target under the point; true when it differs from the current one.
    virtual bool ChooseBlock(PairF point);
    virtual void SetEffect(const std::shared_ptr<Effect>& effect);

    // ---- state ----------------------------------------------------------------------------------
    void SetController(GLController* host) { mHost = host; }
    GLController* GetController() const { return mHost; }
    bool IsVisible();
    virtual void SetVisible(bool visible);
    bool IsLocked();
    // Locking cancels a running interaction at once.
    virtual void SetLocked(bool locked);
    bool IsInteractive();
    Target GetTarget();
    virtual void SetTarget(const Target& target);
    std::string GetBoundEffectId();
    // The bound effect found again by id in the target's block ("VideoAttribute", then
    // "TextAttribute"); null when it is gone.
    std::shared_ptr<VideoEffect> GetEffect();
    virtual void Rebind();
    void NotifyEffectChanged();
    GLPainter* GetGLContext();
    // The control's drawing aid, made on first use.
    CtrlPainter& GetPainter();

    // ---- host services (defaults without a host or callback) -------------------------------------
    void ShowPopup(const PopupContent& menu);
    // The index path of the entry chosen in the menu; empty when none or when the host answers later.
    std::vector<int> QueryHostList(const PopupContent& menu);
    void PushCommand(const std::shared_ptr<CBaseCommand>& command);
    void NotifyTargetSelected(const Target& target);
    void NotifyHost(const std::vector<ControllerHint>& hints);
    void RequestRepaint();
    void RequestRender();
    void RequestUpdate();
    void SeekTo(const TimeKey& time);
    TimeKey ToPlayTime(const Target& target, const TimeKey& time);
    void FocusView();
    std::shared_ptr<IBlockAttribute> GetBlocks(const Target& target);
    std::vector<Target> GetHostList();
    std::vector<Target> GetEnclosingTargets(const Target& target);
    PairF GetViewportSize();
    ValueKey GetAspectRatio();
    PairF GetCanvasSize();
    ValueKey GetZoom();
    // The device's pixels per logical pixel (1 without a host or device); GetZoom includes it.
    double GetPixelRatio();
    PairF GetPixelScale();
    ValueKey GetViewZoom();
    void NotifyPan(PairF offset);
    void NotifyDoubleClick(PairF point);
    void NotifyZoom(ValueKey change, PairF anchor);
    PairF ScreenToWidget(PairF point);
    PairF WidgetToScreen(PairF point);
    TimeKey ConvertTime(const Target& target, int timeMode);
    TimeKey ConvertDisplayTime(const Target& target, int timeMode);

    // ---- times ----------------------------------------------------------------------------------
    TimeKey GetEditTime(Target target = nullptr, std::shared_ptr<Effect> effect = nullptr,
                        std::shared_ptr<EffectSettingBase> setting = nullptr);
    TimeKey GetDisplayTime(Target target = nullptr, std::shared_ptr<Effect> effect = nullptr,
                           std::shared_ptr<EffectSettingBase> setting = nullptr);
    TimeKey GetTransformerTime(Target target, std::shared_ptr<Transformer> transformer = nullptr);

    // ---- geometry -------------------------------------------------------------------------------
    std::shared_ptr<Transformer> FindTransformer(Target target = nullptr);
    bool GetBlockTransform(PairF& position, PairF& size, ValueKey& rotation);
    void GetCanvasRect(PairF& position, PairF& size, ValueKey& rotation);
    Mat4 GetCanvasMatrix();
    Mat4 GetBlockMatrix();
    PairF MapToScreen(PairF point);
    // A frame without size has no inverse: the point comes back unchanged.
    PairF MapFromScreen(PairF point);
    PairF MapBlockToScreen(PairF point);
    PairF MapScreenToBlock(PairF point);
    PairF CanvasToWidget(PairF point);
    bool IsTargetInHostList();

protected:
    std::recursive_mutex& Mutex() { return mMutex; }

private:
    TimeKey ResolveTime(Target target, std::shared_ptr<Effect> effect,
                        std::shared_ptr<EffectSettingBase> setting, bool display);
    // The single enclosing target the host reports, or null.
    Target EnclosingTarget();
    Mat4 MatrixOf(const Target& target);

    GLController* mHost = nullptr;
    std::recursive_mutex mMutex;
    bool mVisible = true;
    bool mLocked = false;
    Target mTarget;
    std::string mBoundEffectId;
    std::unique_ptr<CtrlPainter> mPainter;
};
