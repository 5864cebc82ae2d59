#pragma once
// The frame the text and shape controllers edit in: the block's transform frame, else the host's
// canvas rectangle. Frame space runs 0..aspect across and 0..1 up the frame, so distances are
// isotropic and rotations keep shapes on a non-square frame.

#include <vector>

#include "src/effects/controls/FloatPoint.h"
#include "src/foundation/utils/Mat4.h"
#include "src/foundation/utils/PairF.h"

class GLCtrlBase;

class TextCtrlFrame {
public:
    // Reads the frame from the control's host. `absolute` makes the sizes positive and notes the
    // mirroring in the flip flags (the text controller); otherwise a negative size mirrors the
    // mapping itself (the shape controller). `blockMapping` lets the block matrix map points.
    void Update(GLCtrlBase& control, bool absolute, bool blockMapping);
    PairF ScreenToFrame(GLCtrlBase& control, const PairF& point) const;
    // The frame point as a widget point (normalised, y up).
    PairF FrameToScreen(GLCtrlBase& control, const PairF& point) const;
    // The host's reference lines that cross the canvas, as snap guides in frame space ({x, -1} a
    // vertical line, {-1, y} a horizontal one).
    std::vector<FloatPoint> RefLineGuides(GLCtrlBase& control) const;
    // How near a dragged point must come to a guide to snap, in frame units: half a handle at the
    // control's zoom.
    static float SnapThreshold(GLCtrlBase& control);

    float frameAngle = 0;
    float pixelWidth = 0, pixelHeight = 0;
    float sx = 1, sy = 1;
    float xScale = 1, yScale = 1;
    float aspect = 1;
    float height = 1;
    bool flipX = false, flipY = false;
    bool usesBlockTransform = false;
    float rect[4] = {0, 0, 1, 1};
    Mat4 matrix;
    Mat4 inverse;
};
