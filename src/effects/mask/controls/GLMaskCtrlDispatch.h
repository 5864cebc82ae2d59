#pragma once

#include <memory>
#include <vector>

#include "src/gl/opengl/ColorRGBA.h"
#include "src/effects/controls/ControllerHint.h"
#include "src/effects/controls/FloatPoint.h"
#include "src/foundation/utils/MouseShape.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/TimeKey.h"

class GLMaskCtrl;
class MaskChildEffect;

using MaskHint = ControllerHint;

// The base of the mask shape handlers: what every shape shares through its controller (the hit-code
// cursors, the hover hints, the snap guides and their segments, the drawing primitives). A handler
// reads the active mask's shape, answers hit tests in mask space, turns drags into setting values
// and draws its frame.
class GLMaskCtrlDispatch {
public:
    struct Segment {
        float x0, y0, x1, y1;
    };

    explicit GLMaskCtrlDispatch(GLMaskCtrl* owner) : mOwner(owner) {}
    virtual ~GLMaskCtrlDispatch() = default;
    GLMaskCtrlDispatch(const GLMaskCtrlDispatch&) = delete;
    GLMaskCtrlDispatch& operator=(const GLMaskCtrlDispatch&) = delete;

    virtual bool Press(PairF, int, int, MouseShape&) { return false; }
    virtual bool Drag(PairF, int, int, MouseShape&) { return false; }
    virtual bool Release(PairF, int, int, MouseShape&) { return false; }
    virtual void Refresh() {}
    virtual int CursorFor(int code);
    virtual int HitTest(const FloatPoint& q) = 0;
    virtual void Paint() = 0;
    virtual const std::vector<MaskHint>& HintsFor(int code) = 0;
    // The hit code of a mask that is not the active one (the selection by pressing on it).
    virtual int HitForSelection(const FloatPoint&, const std::shared_ptr<MaskChildEffect>&, const TimeKey&) {
        return 0;
    }

    // Hands the host the hints of a new hover code; the same code again sends nothing.
    void SetHoverCode(int code);
    int GetHoverCode() const { return mHoverCode; }
    // The canvas edges and centre lines in mask space ({x, -1} vertical, {-1, y} horizontal).
    std::vector<FloatPoint> BuildSnapGuides();
    float SnapThreshold();
    void AddGuideSegments(const std::vector<FloatPoint>& guides, const std::vector<int>& hits);
    void ClearGuideSegments() { mGuideSegments.clear(); }
    const std::vector<Segment>& GuideSegments() const { return mGuideSegments; }
    void DrawGuideSegments(PairF canvasSize, float zoom);
    void DrawDottedEdge(const FloatPoint& from, const FloatPoint& to, ColorRGBA first, ColorRGBA second,
                        float firstLength, float secondLength);
    void DrawSegments(const std::vector<Segment>& segments, float thickness, bool antialias,
                      ColorRGBA colour);
    void DrawDots(const std::vector<FloatPoint>& points, float diameter, ColorRGBA colour);

protected:
    // Shape settings of a mask child by index, at a time; a missing or other-typed setting reads the
    // fallback and takes no write.
    static FloatPoint ReadPos(const std::shared_ptr<MaskChildEffect>& mask, size_t index,
                              const TimeKey& time);
    static FloatPoint ReadSize(const std::shared_ptr<MaskChildEffect>& mask, size_t index,
                               const TimeKey& time);
    static float ReadFloat(const std::shared_ptr<MaskChildEffect>& mask, size_t index, const TimeKey& time,
                           float fallback);
    static void WritePos(const std::shared_ptr<MaskChildEffect>& mask, size_t index, const TimeKey& time,
                         float x, float y);
    static void WriteSize(const std::shared_ptr<MaskChildEffect>& mask, size_t index, const TimeKey& time,
                          float w, float h);
    static void WriteFloat(const std::shared_ptr<MaskChildEffect>& mask, size_t index, const TimeKey& time,
                           float value);
    // The widget point of a mask point in canvas pixels.
    PairF Pixels(const FloatPoint& maskPoint);
    // The widget point of a mask point as the drawing primitives take it.
    FloatPoint WidgetPoint(const FloatPoint& maskPoint);
    // The hover hint list of one left-button line.
    static std::vector<MaskHint> OneHint(const char* text);
    // Ends the edit begun at the press, kept only when the pointer left the press point.
    void EndEditAt(PairF point);
    // The canvas outline (aspect wide, 1 high in mask space), dotted white and black.
    void DrawCanvasOutline(float aspect);
    // Handle dots as the line masks draw them: an orange ring around a white centre.
    void DrawHandleDots(const std::vector<FloatPoint>& points, float zoom);

    GLMaskCtrl* mOwner;
    std::vector<Segment> mGuideSegments;
    int mHoverCode = 0;
};
