/*
 * Gives the mask shape handlers their common services: cursors and hover hints, snap guides, line
 * and dot drawing, and typed access to a mask's settings by index. Shapes are computed in mask
 * space, turned into normalised widget points by the owner's FromMaskSpace, and only then handed
 * to the painter together with the canvas size. Guide lines are shared state: AddGuideSegments
 * appends to mGuideSegments and DrawGuideSegments draws what is there, so a handler has to clear
 * the list before each new snap. The setting helpers turn a missing mask or setting into a
 * fallback or a skipped write, which spares the handlers their own null checks.
 */
#include "src/effects/mask/controls/GLMaskCtrlDispatch.h"

#include <algorithm>

#include "src/model/effectmodel/Attribute/Angle.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/model/effectmodel/Attribute/PixPos.h"
#include "src/model/effectmodel/Attribute/PixSize.h"
#include "src/effects/controls/CtrlTolerance.h"
#include "src/effects/mask/controls/GLMaskCtrl.h"
#include "src/effects/mask/controls/MaskGeometry.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/effects/mask/MaskChildEffect.h"

namespace {

PairF Pt(double x, double y) {
    return PairF(ValueKey(x), ValueKey(y));
}

}  // namespace

// Opposite handles share a cursor: codes 3 and 5 both give 4, codes 4 and 6 give 3, 7 and 10 give
// 6, 8 and 9 give 5. A code outside 0 to 12 gets the same shape as code 0.
int GLMaskCtrlDispatch::CursorFor(int code) {
    static constexpr int kShapes[13] = {1, 7, 13, 4, 3, 4, 3, 6, 5, 5, 6, 7, 1};
    return (code >= 0 && code <= 12) ? kShapes[code] : 1;
}

// The code starts at 0, so a first call with 0 sends nothing either. The host receives its own
// copy of the list, not the reference returned by HintsFor.
void GLMaskCtrlDispatch::SetHoverCode(int code) {
    if (code == mHoverCode) return;
    mHoverCode = code;
    mOwner->NotifyHost(std::vector<MaskHint>(HintsFor(code)));
}

// Three vertical lines at x 0, aspect and half the aspect, then one horizontal line at half
// height. With an aspect of 2 the vertical ones stand at 0, 2 and 1. The -1 marks the unused
// coordinate, and the position in this list is the index that the snap hits refer to.
std::vector<FloatPoint> GLMaskCtrlDispatch::BuildSnapGuides() {
    const float a = mOwner->GetAspect();
    return {{0.0f, -1.0f}, {a, -1.0f}, {a * 0.5f, -1.0f}, {-1.0f, 0.5f}};
}

// Half a handle, expressed as a fraction of the shorter canvas side: a handle size of 12 on a 1200
// by 600 canvas gives 6 / 600 = 0.01. A canvas without extent divides by 1 instead of 0.
float GLMaskCtrlDispatch::SnapThreshold() {
    const PairF canvas = mOwner->GetCanvasSize();
    const double side = std::min(canvas.x.value, canvas.y.value);
    return static_cast<float>(HandleSize(mOwner->GetZoom().value).value * 0.5 / (side > 0 ? side : 1.0));
}

// The hits must index the same guide list that was passed to the snap. Segments are appended, so
// earlier ones stay until ClearGuideSegments or a handler empties the list.
void GLMaskCtrlDispatch::AddGuideSegments(const std::vector<FloatPoint>& guides,
                                          const std::vector<int>& hits) {
    const float a = mOwner->GetAspect();
    for (int index : hits) {
        if (index < 0 || index >= static_cast<int>(guides.size())) continue;
        const FloatPoint& g = guides[index];
        PairF from, to;
        // A negative x marks a horizontal guide, drawn over the full aspect width; otherwise the
        // line runs over the full height from 0 to 1. Both ends are converted here, so the stored
        // segments are widget points and need no further mapping when painted.
        if (g.x < 0.0f) {
            from = mOwner->FromMaskSpace({0.0f, g.y});
            to = mOwner->FromMaskSpace({a, g.y});
        } else {
            from = mOwner->FromMaskSpace({g.x, 0.0f});
            to = mOwner->FromMaskSpace({g.x, 1.0f});
        }
        mGuideSegments.push_back({static_cast<float>(from.x.value), static_cast<float>(from.y.value),
                                  static_cast<float>(to.x.value), static_cast<float>(to.y.value)});
    }
}

// The zoom serves as the line thickness, in the place where DrawSegments passes its own.
void GLMaskCtrlDispatch::DrawGuideSegments(PairF canvasSize, float zoom) {
    GLPainter* painter = mOwner->GetGLContext();
    if (!painter) return;
    for (const Segment& s : mGuideSegments) {
        painter->RenderLine(Pt(s.x0, s.y0), Pt(s.x1, s.y1), ValueKey(zoom), ValueKey(0.0),
                            ColorRGBA{0, 1, 1, 1}, canvasSize);
    }
}

// Expects widget points, not mask points; callers convert with WidgetPoint first.
void GLMaskCtrlDispatch::DrawDottedEdge(const FloatPoint& from, const FloatPoint& to, ColorRGBA first,
                                        ColorRGBA second, float firstLength, float secondLength) {
    GLPainter* painter = mOwner->GetGLContext();
    if (!painter) return;
    painter->RenderDotLine(Pt(from.x, from.y), Pt(to.x, to.y), first, second, ValueKey(firstLength),
                           ValueKey(secondLength), mOwner->GetCanvasSize());
}

void GLMaskCtrlDispatch::DrawSegments(const std::vector<Segment>& segments, float thickness, bool antialias,
                                      ColorRGBA colour) {
    GLPainter* painter = mOwner->GetGLContext();
    if (!painter) return;
    for (const Segment& s : segments) {
        painter->RenderLine(Pt(s.x0, s.y0), Pt(s.x1, s.y1), ValueKey(thickness),
                            ValueKey(antialias ? 1.0 : 0.0), colour, mOwner->GetCanvasSize());
    }
}

// The painter takes a radius, hence the halved diameter.
void GLMaskCtrlDispatch::DrawDots(const std::vector<FloatPoint>& points, float diameter, ColorRGBA colour) {
    GLPainter* painter = mOwner->GetGLContext();
    if (!painter) return;
    for (const FloatPoint& p : points) {
        painter->RenderPoint(Pt(p.x, p.y), ValueKey(diameter / 2.0), colour, mOwner->GetCanvasSize());
    }
}

// ---- shape settings -------------------------------------------------------------------------------

namespace {

// Returns null for a null mask, an index past the end or a setting of another type, so one test of
// the result covers all three cases.
template <typename T>
std::shared_ptr<EffectSetting<T>> SettingAt(const std::shared_ptr<MaskChildEffect>& mask, size_t index) {
    if (!mask) return nullptr;
    const auto settings = mask->GetSettings();
    if (index >= settings.size()) return nullptr;
    return std::dynamic_pointer_cast<EffectSetting<T>>(settings[index]);
}

}  // namespace

// The x read here is a fraction of the canvas width, not yet multiplied by the aspect as mask
// space needs. The fallback is the canvas centre.
FloatPoint GLMaskCtrlDispatch::ReadPos(const std::shared_ptr<MaskChildEffect>& mask, size_t index,
                                       const TimeKey& time) {
    if (auto setting = SettingAt<PixPos>(mask, index)) {
        const PixPos p = setting->GetValue(time);
        return {p.x, p.y};
    }
    return {0.5f, 0.5f};
}

FloatPoint GLMaskCtrlDispatch::ReadSize(const std::shared_ptr<MaskChildEffect>& mask, size_t index,
                                        const TimeKey& time) {
    if (auto setting = SettingAt<PixSize>(mask, index)) {
        const PixSize s = setting->GetValue(time);
        return {s.w, s.h};
    }
    return {0.0f, 0.0f};
}

float GLMaskCtrlDispatch::ReadFloat(const std::shared_ptr<MaskChildEffect>& mask, size_t index,
                                    const TimeKey& time, float fallback) {
    // Angle and plain number settings are both tried, so a caller can read either kind through its
    // index alone. The fallback is returned only when neither type matches.
    if (auto angle = SettingAt<Angle>(mask, index)) return angle->GetValue(time).degrees;
    if (auto value = SettingAt<ValueKey>(mask, index)) return static_cast<float>(value->GetValue(time).value);
    return fallback;
}

void GLMaskCtrlDispatch::WritePos(const std::shared_ptr<MaskChildEffect>& mask, size_t index,
                                  const TimeKey& time, float x, float y) {
    if (auto setting = SettingAt<PixPos>(mask, index)) setting->SetValue(time, PixPos(x, y));
}

void GLMaskCtrlDispatch::WriteSize(const std::shared_ptr<MaskChildEffect>& mask, size_t index,
                                   const TimeKey& time, float w, float h) {
    if (auto setting = SettingAt<PixSize>(mask, index)) setting->SetValue(time, PixSize(w, h, true));
}

void GLMaskCtrlDispatch::WriteFloat(const std::shared_ptr<MaskChildEffect>& mask, size_t index,
                                    const TimeKey& time, float value) {
    // Probes the types in the same order as ReadFloat, so a value goes back to the setting it was
    // read from.
    if (auto angle = SettingAt<Angle>(mask, index)) {
        angle->SetValue(time, Angle(value));
    } else if (auto number = SettingAt<ValueKey>(mask, index)) {
        number->SetValue(time, ValueKey(value));
    }
}

// Widget points are fractions of the canvas: (0.5, 0.25) on an 800 by 600 canvas becomes (400,
// 150).
PairF GLMaskCtrlDispatch::Pixels(const FloatPoint& maskPoint) {
    const PairF widget = mOwner->FromMaskSpace(maskPoint);
    const PairF canvas = mOwner->GetCanvasSize();
    return Pt(widget.x.value * canvas.x.value, widget.y.value * canvas.y.value);
}

FloatPoint GLMaskCtrlDispatch::WidgetPoint(const FloatPoint& maskPoint) {
    const PairF w = mOwner->FromMaskSpace(maskPoint);
    return FloatPoint{static_cast<float>(w.x.value), static_cast<float>(w.y.value)};
}

std::vector<MaskHint> GLMaskCtrlDispatch::OneHint(const char* text) {
    return {{0, 1, text}};
}

// The comparison is exact and looks only at the two end points. A drag that returns to the very
// point of the press therefore ends like a plain click, with keep false.
void GLMaskCtrlDispatch::EndEditAt(PairF point) {
    const PairF press = mOwner->GetPressPoint();
    mOwner->EndMaskEdit(point.x.value != press.x.value || point.y.value != press.y.value);
}

void GLMaskCtrlDispatch::DrawCanvasOutline(float aspect) {
    // The corners are listed in order around the canvas, so joining each to the next, and the last
    // to the first by the modulo, closes the outline without a diagonal.
    const FloatPoint corners[4] = {WidgetPoint({0, 0}), WidgetPoint({0, 1}), WidgetPoint({aspect, 1}),
                                   WidgetPoint({aspect, 0})};
    for (int i = 0; i < 4; ++i) {
        DrawDottedEdge(corners[i], corners[(i + 1) % 4], ColorRGBA{1, 1, 1, 1}, ColorRGBA{0, 0, 0, 1}, 10.0f,
                       5.0f);
    }
}

void GLMaskCtrlDispatch::DrawHandleDots(const std::vector<FloatPoint>& points, float zoom) {
    // The larger orange dots go first; the smaller white ones then cover their middles and leave
    // the ring.
    DrawDots(points, static_cast<float>(OddPixelSize(zoom, 8)), ColorRGBA{1, 0.6745098f, 0, 1});
    DrawDots(points, static_cast<float>(OddPixelSize(zoom, 6)), ColorRGBA{1, 1, 1, 1});
}
