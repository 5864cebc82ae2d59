#pragma once

#include <vector>

#include "src/gl/opengl/ColorRGBA.h"
#include "src/foundation/utils/HandleOptions.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/ValueKey.h"

class GLCtrlBase;
class GLPainter;

// The drawing aid of a control: the fixed look (sizes times the pass's scale, widths, colours) of the
// handles, frames, marks and lines of the on-canvas controls. Points are frame-buffer pixels with y up;
// the vector shapes go through the painter's canvas (y down, so points and angles are turned over), the
// line, arrow and arc shapes through its GL programs. Nothing is drawn outside a pass from Begin to End.
class CtrlPainter {
public:
    explicit CtrlPainter(GLCtrlBase* owner);

    // Opens the canvas on the GL painter's frame buffer, whose size becomes the pass's viewport.
    void Begin(ValueKey scale);
    void End();

    void DrawCenterMark(PairF point);
    void DrawAnchorMark(PairF point);
    void DrawRoundHandle(PairF point);
    void DrawCross(PairF point);
    void DrawRotateHandle(PairF centre, ValueKey angle);
    void DrawControlHandle(PairF point);
    void DrawKeyPoint(PairF point, bool selected);
    void DrawCircle(PairF centre, ValueKey radius, ColorRGBA fill, ColorRGBA outline);
    void DrawLine(PairF from, PairF to, int width, ColorRGBA colour);
    void DrawThinLine(PairF from, PairF to, ColorRGBA colour);
    void DrawOutlinedLine(PairF from, PairF to);
    void DrawPolylines(std::vector<std::vector<PairF>> lists);
    void DrawColoredPolylines(std::vector<std::vector<PairF>> lists, ColorRGBA colour);
    void DrawBezierPaths(std::vector<std::vector<PairF>> lists);
    void DrawRectOutline(PairF centre, PairF size, ValueKey angle, ColorRGBA colour);
    void DrawTransformFrame(PairF centre, PairF size, ValueKey angle, const HandleOptions& config);
    void DrawTextFrame(PairF centre, PairF size, ValueKey angle);
    void DrawSplitLine(PairF point);

    PairF GetViewport() const { return viewport; }
    ValueKey GetScale() const { return scale; }

    static constexpr ColorRGBA kNone{-1, -1, -1, -1};
    static constexpr ColorRGBA kBlack{0, 0, 0, 1};
    static constexpr ColorRGBA kWhite{1, 1, 1, 1};
    static constexpr ColorRGBA kClearWhite{1, 1, 1, 0};
    static constexpr ColorRGBA kCentreMark{1, 1, 1, 0.4f};
    static constexpr ColorRGBA kAnchorCross{1, 0.9882f, 0, 1};
    static constexpr ColorRGBA kAnchorOuter{0.945f, 0.7529f, 0.0902f, 1};
    static constexpr ColorRGBA kAnchorInner{0.498f, 0.3686f, 0, 0.8f};
    static constexpr ColorRGBA kRoundHandle{1, 0.8f, 0.098f, 1};
    static constexpr ColorRGBA kPath{0.9961f, 0.9961f, 0.0627f, 1};
    static constexpr ColorRGBA kKeySelected{0, 1, 0, 1};
    static constexpr ColorRGBA kKeyUnselected{0.2627f, 0.2196f, 0.2118f, 1};
    static constexpr ColorRGBA kSplit{0.051f, 0.451f, 0.9059f, 1};
    static constexpr ColorRGBA kCorner{1, 0.74117649f, 0, 1};
    static constexpr ColorRGBA kOrigin{0, 1, 0, 1};

private:
    bool CanDraw() const;
    PairF Skia(PairF point) const;
    PairF Normal(PairF point) const;
    double S(double length) const { return length * scale.value; }
    void DrawFrame(PairF centre, PairF size, ValueKey angle, bool edges, bool corners);

    GLCtrlBase* owner;
    GLPainter* glPainter;
    PairF viewport;
    ValueKey scale;
};
