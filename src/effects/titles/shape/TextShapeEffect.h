#pragma once
// A line drawing on the canvas: a polyline through keyframable points (fractions of the target, y
// from the bottom), open or closed, stroked with a line and an optional wider border under it, an
// optional soft shadow and an optional draw-on animation. Drawn with QPainter into the output.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/effects/titles/TextEffectBase/TextEffectBase.h"
#include "src/effects/titles/shape/ShapeState.h"
#include "src/foundation/utils/PairF.h"
#include "src/foundation/utils/TimeKey.h"

class QPainter;
class SkiaGLSurface;
class TextResItem;

class TextShapeEffect : public TextEffectBase {
public:
    static constexpr uint8_t kLineColor = 0, kLineSize = 1, kFill = 2, kAnimate = 3, kTweenType = 4, kTweenTime = 5,
                             kBorderEnable = 6, kBorderColor = 7, kBorderSize = 8, kShadowEnable = 9,
                             kShadowColor = 10, kShadowBlur = 11, kShadowDistance = 12, kShadowAngle = 13,
                             kAutoClose = 14, kFirstPoint = 15;

    TextShapeEffect(std::shared_ptr<Resource> resource, Effect* parent, const TimeKey& duration);
    ~TextShapeEffect() override;

    std::shared_ptr<Effect> Clone(Effect* parent) override;
    bool filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>& auxiliary,
                const std::vector<std::shared_ptr<VideoFrame>>& inputs,
                const std::shared_ptr<VideoFrame>& output) override;
    std::string GetCtrlName() override { return "TextShapeCtrl"; }
    // A new TextShapeCtrl, whatever the name.
    GLCtrlBase* CreateCtrl(const std::string& name) override;
    void BeginControl() override;
    std::shared_ptr<EffectCopyCmd> EndControl(bool keep) override;
    bool IsShapeEffect() override { return true; }

    // Rebuilds the settings from the resource's style item (closed, no points without one).
    void BuildFromResource();
    // Rebuilds the settings from an item: "auto_close" (a switch, default closed) and its points.
    void BuildFromItem(const TextResItem* item);

    std::pair<float, bool> GetLineInfo(const TimeKey& time);
    std::vector<PairF> GetPoints(const TimeKey& time);
    std::vector<PairF> GetPointsScaled(const PairF& scale, const TimeKey& time);
    void SetPoints(const std::vector<PairF>& points, const TimeKey& time);

    void ReadState(ShapeState& record, const TimeKey& time);
    // The path traced up to the eased share of the tween time; with a total length of 0 it is point 0.
    static void BuildAnimatedPath(ShapeState& record, double timeMs);
    // The full path: closed with the closed flag and at least three points.
    static void BuildFullPath(ShapeState& record);
    // The stroke width factor of a target on a canvas.
    static float SizeFactor(const ShapeState& record);
    // The shadow's shift in canvas pixels (-dx f, -dy f).
    static PairF ShadowShift(const ShapeState& record, float f);
    void DrawShape(QPainter& canvas, ShapeState& record, double timeMs);

    // The drawing surface reused across frames (tests make its next frame fail).
    SkiaGLSurface& Surface() { return *surface; }

private:
    void DrawShadow(QPainter& canvas, const ShapeState& record, float f);

    TimeKey storedDuration;
    std::unique_ptr<SkiaGLSurface> surface;
};
