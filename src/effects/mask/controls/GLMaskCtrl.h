#pragma once

#include <memory>
#include <string>

#include "src/effects/controls/FloatPoint.h"
#include "src/effects/controls/GLCtrlBase.h"

class GLMaskCtrlDispatch;
class MaskChildEffect;

// The on-canvas control of a block's mask: edits the active mask (the mask effect's selected child,
// or a bound mask layer itself) as a quad, an ellipse, a line or a double line through the handler of
// its kind, selects another mask by a press on its shape, and wraps every drag in one undoable edit
// of that mask. Points are handled in mask space: normalised canvas x times the canvas aspect, y up.
class GLMaskCtrl : public GLCtrlBase {
public:
    GLMaskCtrl();
    ~GLMaskCtrl() override;

    std::string GetName() override { return "GLMaskCtrl"; }
    void BindEffect(const std::shared_ptr<Effect>& effect) override;
    bool IsOnShape(PairF point);
    bool mousePress(PairF point, int button, int modifiers, MouseShape& shape) override;
    bool mouseMove(PairF point, int button, int modifiers, MouseShape& shape) override;
    bool mouseRelease(PairF point, int button, int modifiers, MouseShape& shape) override;
    bool focusOut() override { return false; }
    void Cancel() override;
    void Paint(TimeKey time) override;

    std::shared_ptr<MaskChildEffect> GetActiveMask();
    GLMaskCtrlDispatch* ActiveHandler();
    // The handler of a mask kind (0 line, 1 double line, 3 ellipse, 2 or 4 and above quad; the empty
    // handler for a negative kind).
    GLMaskCtrlDispatch* HandlerFor(int kind);
    TimeKey GetMaskEditTime();
    bool IsActiveMaskShown();
    FloatPoint ToMaskSpace(PairF point);
    PairF FromMaskSpace(const FloatPoint& point);
    void UpdateCanvasMetrics();
    PairF GetCanvasPixelSize() const;
    float GetAspect() const { return mAspect; }
    float GetCanvasRotation() const { return mRotation; }
    bool IsMirroredX() const { return mMirrorX; }
    bool IsMirroredY() const { return mMirrorY; }
    // Selects the first other shown mask whose shape is under q (host mode 0 only).
    void SelectMaskAt(const FloatPoint& q);
    void BeginMaskEdit(const std::string& name);
    void EndMaskEdit(bool keep);

    // ---- drag state ----
    bool IsPressed() const { return mPressed; }
    PairF GetPressPoint() const { return mPressPoint; }
    FloatPoint GetPressMaskPoint() const { return mPressMaskPoint; }
    int GetHitCode() const { return mHitCode; }
    // A non-zero frame state draws the quad's frame with alpha 0.8.
    void SetFrameState(int state) { mFrameState = state; }
    int GetFrameState() const { return mFrameState; }

private:
    void ClearDragState();

    float mCanvasWidth = 1920.0f;
    float mCanvasHeight = 1080.0f;
    float mAspect = 1920.0f / 1080.0f;
    float mRotation = 0.0f;
    bool mMirrorX = false;
    bool mMirrorY = false;
    bool mPressed = false;
    PairF mPressPoint;
    FloatPoint mPressMaskPoint{-1.0f, -1.0f};
    int mHitCode = 0;
    int mFrameState = 0;
    // The mask whose continuous edit is open, so the edit ends on it whatever is selected meanwhile.
    std::shared_ptr<MaskChildEffect> mEditMask;
    // Built in the order empty, quad, ellipse, line, double line; destroyed in reverse.
    std::unique_ptr<GLMaskCtrlDispatch> mHandlers[5];
};
