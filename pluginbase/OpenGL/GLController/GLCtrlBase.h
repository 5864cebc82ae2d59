#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pluginbase/OpenGL/MouseShape.h"
#include "utils/PairF.h"
#include "utils/TimeKey.h"

class Effect;
class GLController;
struct PopupContent;

// The base of every on-canvas control: the operations its GLController calls. Positions are canvas
// points; each input operation returns true when the control took the event.
class GLCtrlBase {
public:
    GLCtrlBase() = default;
    virtual ~GLCtrlBase() = default;
    GLCtrlBase(const GLCtrlBase&) = delete;
    GLCtrlBase& operator=(const GLCtrlBase&) = delete;

    virtual std::string GetName() = 0;
    virtual void BindEffect(const std::shared_ptr<Effect>& effect) = 0;

    virtual bool mousePress(PairF, int, int, MouseShape&) { return false; }
    virtual bool mouseMove(PairF, int, int, MouseShape&) { return false; }
    virtual bool mouseRelease(PairF, int, int, MouseShape&) { return false; }
    virtual bool mouseDoubleClick(PairF, int, int, MouseShape&) { return false; }
    virtual bool keyPress(PairF, int, int, MouseShape&) { return false; }
    virtual bool keyRelease(PairF, int, int, MouseShape&) { return false; }
    virtual bool dragEnter(MouseShape&) { return false; }
    virtual bool dragMove(PairF, MouseShape&) { return false; }
    virtual bool dragLeave(MouseShape&) { return false; }
    virtual bool drop(MouseShape&) { return false; }
    virtual bool wheel(PairF, int, int) { return false; }
    virtual bool stringInsert(const std::u16string&) { return false; }
    virtual bool focusOut() { return true; }
    virtual bool IsBusy() { return false; }
    virtual void Cancel() {}
    virtual void OnPopup(PopupContent&) {}
    virtual void Paint(TimeKey time) = 0;
    // The reference-line control fills the horizontal and vertical lines (positions along the canvas).
    virtual void GetRefLines(std::vector<double>&, std::vector<double>&) {}
    virtual void GetRefLineSegments(std::vector<double>&) {}

    virtual void SetVisible(bool visible) { mVisible = visible; }
    virtual void SetLocked(bool locked) {
        if (locked && !mLocked) Cancel();
        mLocked = locked;
    }
    virtual void SetTarget(const std::shared_ptr<void>& target) { mTarget = target; }
    // Binds the control to the effect it finds for its target.
    virtual void Rebind() {}
    void SetController(GLController* host) { mHost = host; }

    bool IsVisible() const { return mVisible; }
    bool IsLocked() const { return mLocked; }
    const std::shared_ptr<void>& GetTarget() const { return mTarget; }
    GLController* GetController() const { return mHost; }

private:
    GLController* mHost = nullptr;
    bool mVisible = true;
    bool mLocked = false;
    std::shared_ptr<void> mTarget;
};
