#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "src/effects/controls/CanChooseBlock.h"
#include "src/effects/controls/ControllerHint.h"
#include "src/effects/controls/FloatPoint.h"
#include "src/effects/controls/GLCtrlBase.h"
#include "src/effects/controls/PopupContent.h"
#include "src/effects/titles/controls/TextCtrlFrame.h"
#include "src/effects/titles/TextEffectBase/TextGeometry.h"

class AttributeCurve;
class BezierCurve;
class BezierPoint;
class TextEffectBase;

// The on-canvas control of a title or sticker: moves its frame, turns it by the rotation handle
// (snapping to right angles), resizes it from its corners, snaps to the reference lines, and edits
// the title's motion path (key points seek the playhead, control points bend the curve, a menu sets
// a key point's curve type). Every drag is one undoable command of the effect; a cancelled drag
// leaves no edit open and the start geometry in place.
class TextTransformCtrl : public GLCtrlBase, public CanChooseBlock {
public:
    static constexpr int kNone = 100;
    static constexpr int kMove = 1;
    static constexpr int kRotate = 2;
    static constexpr int kKeyControl = 0x01000021;

    struct Segment {
        float x0, y0, x1, y1;
    };

    TextTransformCtrl();
    ~TextTransformCtrl() override;

    std::string GetName() override { return "TextTransformCtrl"; }
    void BindEffect(const std::shared_ptr<Effect>& effect) override;
    bool mousePress(PairF point, int button, int modifiers, MouseShape& shape) override;
    bool mouseMove(PairF point, int button, int modifiers, MouseShape& shape) override;
    bool mouseRelease(PairF point, int button, int modifiers, MouseShape& shape) override;
    bool keyPress(PairF point, int key, int modifiers, MouseShape& shape) override;
    bool keyRelease(PairF point, int key, int modifiers, MouseShape& shape) override;
    bool focusOut() override { return false; }
    // A drag of the frame or of a path point is under way: the host offers it the moves first, so a
    // split line or another control under the pointer does not take them mid-drag.
    bool IsBusy() override;
    bool HasHandleAt(PairF point) override;
    void Cancel() override;
    void OnPopup(PopupContent& popup) override;
    // A curve-type choice the host hands back after its menu closed.
    void OnPopupChosen(const PopupContent& popup, const std::vector<int>& path) override;
    void Paint(TimeKey time) override;
    bool ContainsBlockPoint(const std::shared_ptr<void>& target, const std::shared_ptr<Effect>& effect,
                            const PairF& point) override;

    // ---- geometry (frame space: x 0..aspect, y 0..1 up) ----
    void UpdateFrame();
    PairF ScreenToText(PairF point);
    PairF TextToScreen(PairF point);
    void UpdateHandles();
    int HitTest(PairF point);
    bool IsInsideText(PairF point);
    // The hit radius of the handles in device pixels: 7 below the interface scale 1.5, else 11,
    // times the device's pixel ratio.
    float HitRadius();
    static float ContinuousAngle(float previous, float next);
    static int CursorFor(int kind);
    static const std::vector<ControllerHint>& DragHints(int kind);
    static PopupContent PathTypeMenu(int curveType);

    // ---- state, for the host's tools and the tests ----
    int GetDragMode();
    bool IsPressed();
    TextGeometry GetGeometry();
    std::array<PairF, 7> GetPoints();
    std::array<PairF, 7> GetScreenPoints();
    std::vector<Segment> GetGuideSegments();
    const TextCtrlFrame& Frame() const { return mFrame; }
    AttributeCurve* GetPath() { return mPath.get(); }
    std::vector<std::shared_ptr<BezierPoint>> GetKeyPoints();
    std::vector<std::shared_ptr<BezierCurve>> GetSegments();
    std::shared_ptr<BezierPoint> GetSelectedKeyPoint();
    std::shared_ptr<BezierPoint> GetSelectedControl();

    // ---- motion path ----
    void RefreshPath();
    void RefreshPathPoints();
    int HitKeyPoint(PairF point, float radius);
    void HitControlPoint(PairF point);

private:
    std::shared_ptr<TextEffectBase> TextEffect();
    TimeKey CurrentTime();
    void ResetDrag();
    void BeginDrag(const std::shared_ptr<TextEffectBase>& effect);
    void CommitDrag(const std::shared_ptr<TextEffectBase>& effect, const TimeKey& time);
    void ApplyDrag(PairF point);
    // Sets the position so the text's shown centre (its position turned about the anchor) is `pivot`.
    void PlacePivot(PairF pivot);
    void ApplyMove(PairF point);
    void ApplyRotate(PairF point);
    void ApplyResize(PairF point, int kind);
    PairF SnapMove(PairF point);
    PairF SnapResize(PairF point);
    std::vector<FloatPoint> CollectGuides();
    void StoreGuideSegments(const std::vector<FloatPoint>& guides, const std::vector<int>& hits);
    void ShowHints(int kind);
    void ClearHints();
    void EndControlDrag(const std::shared_ptr<TextEffectBase>& effect);
    bool ShowPathTypeMenu(PairF point);
    bool ApplyPathType(const std::shared_ptr<BezierPoint>& key, const std::vector<int>& answer);

    TextCtrlFrame mFrame;
    bool mPressed = false;
    bool mCtrlHeld = false;
    bool mAltHeld = false;
    int mDragMode = kNone;
    PairF mPressPoint;
    PairF mLastPoint;
    // The pointer of the last applied move before snapping: a release there applies nothing again.
    PairF mLastPointer;
    float mSnapThreshold = 0;
    TextGeometry mStartGeometry;
    TextGeometry mGeometry;
    std::array<PairF, 7> mStartPoints;
    std::array<PairF, 7> mPoints;
    std::array<PairF, 7> mScreenPoints;
    std::vector<Segment> mGuideSegments;
    int mHintMode = kNone;
    std::unique_ptr<AttributeCurve> mPath;
    std::vector<std::shared_ptr<BezierPoint>> mKeyPoints;
    std::vector<std::shared_ptr<BezierCurve>> mSegments;
    std::shared_ptr<BezierPoint> mSelectedKeyPoint;
    std::shared_ptr<BezierPoint> mSelectedControl;
    // The key point of the curve-type menu last shown, for a choice the host hands back later.
    std::shared_ptr<BezierPoint> mMenuKeyPoint;
    // A continuous edit of the effect is open (from a press to its release or cancel).
    bool mEditOpen = false;
    // A drag rule was applied since the press: only then does the release keep an edit.
    bool mMoved = false;
};
