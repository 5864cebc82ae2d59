#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/effects/controls/CanChooseBlock.h"
#include "src/effects/controls/ControllerHint.h"
#include "src/effects/controls/FloatPoint.h"
#include "src/effects/controls/GLCtrlBase.h"
#include "src/effects/titles/controls/TextCtrlFrame.h"

class TextShapeEffect;

// The on-canvas control of a point shape: moves the whole shape (by its centre or outline), turns
// all points about the centre, drags one point, scales all points about the centre with Ctrl, locks
// a drag to one axis with Shift and snaps to the reference lines (a single point also to the other
// points). Every drag is one undoable command; a cancelled drag puts the start points back.
class TextShapeCtrl : public GLCtrlBase, public CanChooseBlock {
public:
    static constexpr int kNone = 100;
    static constexpr int kMoveAll = 0;
    static constexpr int kRotate = 1;
    static constexpr int kPoint = 2;

    struct Segment {
        float x0, y0, x1, y1;
    };

    TextShapeCtrl();
    ~TextShapeCtrl() override;

    std::string GetName() override { return "TextShapeCtrl"; }
    void BindEffect(const std::shared_ptr<Effect>& effect) override;
    bool mousePress(PairF point, int button, int modifiers, MouseShape& shape) override;
    bool mouseMove(PairF point, int button, int modifiers, MouseShape& shape) override;
    bool mouseRelease(PairF point, int button, int modifiers, MouseShape& shape) override;
    bool focusOut() override { return false; }
    void Cancel() override;
    void Paint(TimeKey time) override;
    bool ContainsBlockPoint(const std::shared_ptr<void>& target, const std::shared_ptr<Effect>& effect,
                            const PairF& point) override;

    // (-1, -1) without points, the point itself, the midpoint of two, else the area centroid of the
    // closed polygon (the middle of the points' box when the polygon has no area).
    static PairF PolygonCentroid(const std::vector<PairF>& points);
    // Even-odd test over the closed polygon; fewer than three points contain nothing.
    static bool PolygonContains(const std::vector<PairF>& points, const PairF& point);
    // p projects strictly inside a-b and lies closer than the tolerance to it.
    static bool NearSegment(const PairF& p, const PairF& a, const PairF& b, double tolerance);
    static int CursorFor(int kind);
    static const std::vector<ControllerHint>& DragHints(int kind);

    void UpdateFrame();
    PairF ScreenToShape(PairF point);
    PairF ShapeToScreen(PairF point);
    void UpdateHandles();
    int HitTest(PairF point);
    // Outline hit of the frame points with the tolerance max(6 zoom, width / 2) / min(canvas sides).
    bool HitOutline(PairF point, double width, bool closed);
    PairF AxisLock(PairF point);

    // ---- state, for the tests ----
    int GetDragMode();
    int GetSelectedPoint();
    int GetAxisLock();
    float GetRotation();
    PairF GetCentre();
    std::vector<PairF> GetShapePoints();
    std::vector<Segment> GetGuideSegments();

private:
    std::shared_ptr<TextShapeEffect> ShapeEffect();
    TimeKey CurrentTime();
    void ResetDrag();
    void ApplyDrag(PairF point);
    std::vector<FloatPoint> CollectGuides(bool includePoints);
    PairF SnapMove(PairF point, bool store);
    PairF SnapPoint(PairF point, bool store);
    void StoreGuideSegments(const std::vector<FloatPoint>& guides, const std::vector<int>& hits);
    void ShowHints(int kind);
    void WritePoints(const std::shared_ptr<TextShapeEffect>& shape, const std::vector<PairF>& points);

    TextCtrlFrame mFrame;
    bool mPressed = false;
    bool mShiftHeld = false;
    bool mCtrlHeld = false;
    int mDragMode = kNone;
    int mSelectedPoint = -1;
    PairF mPressPoint;
    PairF mLastPoint;
    // The pointer of the last applied move before locking and snapping.
    PairF mLastPointer;
    PairF mAxisOrigin;
    int mAxisLock = 0;
    float mRotation = 0;
    float mSnapThreshold = 0;
    std::vector<PairF> mStartShapePoints;
    std::vector<PairF> mShapePoints;
    PairF mStartCentre[2];
    std::vector<PairF> mStartFramePoints;
    std::vector<PairF> mFramePoints;
    PairF mCentre;
    PairF mRotateHandle;
    std::vector<PairF> mScreenPoints;
    PairF mScreenCentre;
    PairF mScreenHandle;
    std::vector<Segment> mGuideSegments;
    int mHintMode = kNone;
    bool mEditOpen = false;
    // A drag rule was applied since the press: only then does the release keep an edit.
    bool mMoved = false;
};
