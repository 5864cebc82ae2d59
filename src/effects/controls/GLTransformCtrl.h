#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/effects/controls/CanChooseBlock.h"
#include "src/effects/controls/ControllerHint.h"
#include "src/effects/controls/GLCtrlBase.h"
#include "src/effects/controls/PopupContent.h"
#include "src/foundation/utils/CanvasInfo.h"
#include "src/foundation/utils/RectPoint.h"

// The on-canvas control of the transformer: moves the frame, its anchor, turns it about the anchor or
// its centre and resizes it by its handles; each finished drag is one undoable "gl rect push" command,
// Escape or a focus loss reverts it. It sends the host hint lists for what lies under the pointer and
// draws the frame, anchor and rotation handles and the guides a snapping drag used. The transformer
// holds this control's point mappings only while bound; they are cleared on unbinding, Escape and
// destruction.
class AttributeCurve;
class BezierCurve;
class BezierPoint;

class GLTransformCtrl : public GLCtrlBase, public CanChooseBlock {
public:
    static constexpr int kKeyEscape = 0x01000000;
    static constexpr int kKeyShift = 0x01000020;
    static constexpr int kKeyControl = 0x01000021;
    static constexpr int kKeyMeta = 0x01000022;
    static constexpr int kKeyAlt = 0x01000023;

    GLTransformCtrl();
    ~GLTransformCtrl() override;

    std::string GetName() override { return "GLTransformer"; }
    void BindEffect(const std::shared_ptr<Effect>& effect) override;
    void Rebind() override;
    bool mousePress(PairF point, int buttons, int modifiers, MouseShape& shape) override;
    bool mouseMove(PairF point, int buttons, int modifiers, MouseShape& shape) override;
    bool mouseRelease(PairF point, int buttons, int modifiers, MouseShape& shape) override;
    bool mouseDoubleClick(PairF point, int buttons, int modifiers, MouseShape& shape) override;
    bool keyPress(PairF point, int key, int modifiers, MouseShape& shape) override;
    bool keyRelease(PairF point, int key, int modifiers, MouseShape& shape) override;
    bool focusOut() override;
    void Cancel() override;
    void SetPointerActive(bool) override {}
    void SetKeyboardActive(bool) override {}
    void Paint(TimeKey time) override;
    void OnPopup(PopupContent& popup) override;
    void OnPopupChosen(const PopupContent& popup, const std::vector<int>& path) override;
    void SetEffect(const std::shared_ptr<Effect>& effect) override;
    bool ContainsBlockPoint(const std::shared_ptr<void>& target, const std::shared_ptr<Effect>& effect,
                            const PairF& point) override;

    virtual void StartFix();
    virtual void FinishFix();

    std::shared_ptr<Transformer> GetTransformer();
    CanvasInfo CurrentCanvasInfo();
    void SetHintMode(int mode);
    int GetHintMode();
    static const std::vector<ControllerHint>& HintsOf(int mode);
    // The hint list last sent to the host.
    std::vector<ControllerHint> GetSentHints();

    // ---- motion path: the control's copy of the anchor-position curve ----
    void ReloadCurve();
    void RefreshLists();
    std::vector<std::shared_ptr<BezierCurve>> AdjacentSegments(const std::shared_ptr<BezierPoint>& key);
    std::vector<std::shared_ptr<BezierPoint>> VisibleControls(const std::shared_ptr<BezierPoint>& key);
    std::shared_ptr<AttributeCurve> GetCurveCopy();
    std::vector<std::shared_ptr<BezierPoint>> GetKeyPoints();
    std::shared_ptr<BezierPoint> GetSelectedKey();
    static PopupContent CurveTypeMenu(int checkedType);
    static PopupContent TransformMenu(bool layerMovable);

private:
    PairF ToBlockPoint(PairF point);
    PairF ToCanvasPixels(PairF point);
    double BlockRotationRadians();
    // Lets go of the current drag, reverting it.
    void Abandon();
    bool IsNearPoint(const PairF& a, const PairF& b, const CanvasInfo& canvas);
    bool InValidRange(const TimeKey& time);
    void WriteCurveBack();
    void SelectKeyAt(const TimeKey& time);
    void ApplyChoice(const PopupContent& popup, const std::vector<int>& path);

    bool mLeftPressed = false;
    bool mRightPressed = false;
    std::shared_ptr<RectPoint> mDragHandle;
    PairF mPressPos{-1.0, -1.0};
    bool mModified = false;
    bool mChooseBlockPending = false;
    int mHintMode = 6;
    std::vector<ControllerHint> mSentHints;
    std::shared_ptr<AttributeCurve> mCurve;
    std::vector<std::shared_ptr<BezierPoint>> mKeyPoints;
    std::vector<std::shared_ptr<BezierCurve>> mSegments;
    std::shared_ptr<BezierPoint> mSelectedKey;
    std::shared_ptr<BezierPoint> mGrabbedControl;
    // The transformer holding this control's point mappings.
    std::weak_ptr<Transformer> mMapped;
};
