/*
 * Works out the editing frame of a controller and converts points between it and the screen.
 * Update reads position, size and angle from the block, or from the canvas when the block gives
 * none, and stores the rectangle, rotation and aspect that the conversions then use, so it has to
 * run again whenever the frame may have changed. The rectangle is kept in units of the pixel
 * height on both axes, which lets a rotation turn it without skewing it.
 */
#include "src/effects/titles/controls/TextCtrlFrame.h"

#include <algorithm>
#include <cmath>

#include "src/effects/controls/CtrlTolerance.h"
#include "src/effects/controls/GLController.h"
#include "src/effects/controls/GLCtrlBase.h"
#include "src/effects/titles/TextBaseInfo/TextTurning.h"

void TextCtrlFrame::Update(GLCtrlBase& control, bool absolute, bool blockMapping) {
    PairF position(ValueKey(0.5), ValueKey(0.5));
    PairF size(ValueKey(1.0), ValueKey(1.0));
    ValueKey angle(0.0);
    const bool fromBlock = control.GetBlockTransform(position, size, angle);
    if (!fromBlock) control.GetCanvasRect(position, size, angle);
    usesBlockTransform = fromBlock && blockMapping;
    frameAngle = static_cast<float>(angle.value);
    const PairF scale = control.GetPixelScale();
    sx = static_cast<float>(scale.x.value);
    sy = static_cast<float>(scale.y.value);
    // Written as a negated comparison so that NaN is replaced as well as zero and negative scales;
    // both values are divisors later on.
    if (!(sy > 0.0f)) sy = 1.0f;
    if (!(sx > 0.0f)) sx = 1.0f;
    pixelWidth = static_cast<float>(size.x.value) * sx;
    pixelHeight = static_cast<float>(size.y.value) * sy;
    flipX = absolute && size.x.value < 0;
    flipY = absolute && size.y.value < 0;
    if (absolute) {
        pixelWidth = std::fabs(pixelWidth);
        pixelHeight = std::fabs(pixelHeight);
    }
    xScale = sx / sy;
    yScale = 1.0f;
    height = 1.0f;
    // A frame without height has no shape to edit in; it keeps a square space rather than dividing by 0.
    aspect = std::fabs(pixelHeight) > 1e-6f ? pixelWidth / pixelHeight : 1.0f;
    const float cx = static_cast<float>(position.x.value) * sx;
    const float cy = static_cast<float>(position.y.value) * sy;
    // With a scale of 1920 by 1080 and a full-size centred frame, this gives 0 to 1.778 across and
    // 0 to 1 up, and both xScale and aspect are 1.778.
    rect[0] = (cx - pixelWidth / 2) / sy;
    rect[1] = (cy - pixelHeight / 2) / sy;
    rect[2] = (cx + pixelWidth / 2) / sy;
    rect[3] = (cy + pixelHeight / 2) / sy;
    const Vec3 centre{cx / sy, static_cast<float>(position.y.value), 0.0f};
    matrix = MakeRotationAboutPoint(centre, frameAngle);
    inverse = Mat4Inverse(matrix);
}

// Without the block mapping, the point is stretched into the rectangle's units, turned back by the
// frame's angle and measured from the rectangle's first corner. In a full-size frame of aspect
// 1.778 the screen point (0.5, 0.5) becomes (0.889, 0.5). A frame with almost no width or height
// returns the point unchanged, since there is nothing to divide by.
PairF TextCtrlFrame::ScreenToFrame(GLCtrlBase& control, const PairF& point) const {
    if (usesBlockTransform) {
        const PairF r = control.MapScreenToBlock(point);
        return PairF(ValueKey(r.x.value * aspect), r.y);
    }
    const Vec4 v = Mat4MulVec4(
        inverse, {static_cast<float>(point.x.value * xScale), static_cast<float>(point.y.value), 0.0f, 1.0f});
    const double w = rect[2] - rect[0], h = rect[3] - rect[1];
    if (std::fabs(w) < 1e-12 || std::fabs(h) < 1e-12) return point;
    return PairF(ValueKey((v[0] - rect[0]) / w * aspect), ValueKey((v[1] - rect[1]) / h));
}

// Runs the steps of ScreenToFrame backwards, then adds the step from screen to widget, which both
// mappings share.
PairF TextCtrlFrame::FrameToScreen(GLCtrlBase& control, const PairF& point) const {
    PairF screen;
    if (usesBlockTransform) {
        screen = control.MapBlockToScreen(PairF(ValueKey(point.x.value / aspect), point.y));
    } else {
        const float vx = (rect[2] - rect[0]) * static_cast<float>(point.x.value) / aspect + rect[0];
        const float vy = (rect[3] - rect[1]) * static_cast<float>(point.y.value) + rect[1];
        const Vec4 w = Mat4MulVec4(matrix, {vx, vy, 0.0f, 1.0f});
        screen = PairF(ValueKey(w[0] / xScale), ValueKey(w[1]));
    }
    return control.ScreenToWidget(screen);
}

// A control without a host yields no guides. Vertical lines are scaled by the aspect like other x
// values: a line at 0.5 in a frame of aspect 1.778 becomes 0.889.
std::vector<FloatPoint> TextCtrlFrame::RefLineGuides(GLCtrlBase& control) const {
    std::vector<FloatPoint> guides;
    std::vector<RefLine> horizontal, vertical;
    if (GLController* host = control.GetController()) host->GetRefLines(horizontal, vertical);
    for (const RefLine& line : horizontal) {
        const double y = line.position.value;
        if (y >= 0.0 && y <= 1.0) guides.push_back({-1.0f, static_cast<float>(y)});
    }
    for (const RefLine& line : vertical) {
        const double x = line.position.value;
        if (x >= 0.0 && x <= 1.0) guides.push_back({static_cast<float>(x * aspect), -1.0f});
    }
    return guides;
}

// Dividing by the smaller side gives the more generous distance: a handle size of 12 on 1200 by
// 600 snaps within 6 / 600 = 0.01.
float TextCtrlFrame::SnapThreshold(GLCtrlBase& control) {
    const PairF scale = control.GetPixelScale();
    const double smaller = std::min(scale.x.value, scale.y.value);
    return static_cast<float>(HandleSize(control.GetZoom().value).value * 0.5 /
                              (smaller > 0 ? smaller : 1.0));
}
