/*
 * Draws a polyline or polygon, with optional fill, border, blurred shadow and a timed tracing
 * animation, into a video frame. The style item supplies the points and the closing flag, which
 * become settings next to fixed ones for line, border and shadow. For each frame, filter copies
 * the settings at the block time into a ShapeState, builds the path in target pixels and paints it
 * through a QPainter on the frame buffer. Settings are reached by index, so the order in which
 * they are added is part of the contract.
 */
#include "src/effects/titles/shape/TextShapeEffect.h"

#include "src/effects/titles/controls/TextShapeCtrl.h"

#include <strings.h>
#include <algorithm>
#include <cmath>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "src/gl/frames/VideoFrame.h"
#include "src/platform/canvas/SkiaGLSurface.h"
#include "src/gl/frames/VideoUniversalInfo.h"
#include "src/model/effectmodel/Attribute/Angle.h"
#include "src/model/effectmodel/Attribute/ColorValue.h"
#include "src/model/effectmodel/Attribute/Easing.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/model/effectmodel/Attribute/EffectSetting.h"
#include "src/model/effectmodel/Attribute/PixPos.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/ImagePixelFormat.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/model/pluginoptions/PluginOptionsBool.h"
#include "src/model/pluginoptions/PluginOptionsPos.h"
#include "src/effects/titles/plugin/TextPluginServices.h"
#include "src/effects/titles/plugin/TextResItem.h"
#include "src/effects/titles/plugin/TextResource.h"
#include "src/foundation/utils/Logging.h"

namespace {

// Packs alpha into the top byte, then red, green and blue: opaque red becomes 0xFFFF0000. The
// casts come before the shifts so that alpha 255 does not overflow a signed int.
uint32_t Argb(const ColorValue& c) {
    return (static_cast<uint32_t>(c.a) << 24) | (static_cast<uint32_t>(c.r) << 16) |
           (static_cast<uint32_t>(c.g) << 8) | c.b;
}

// QColor takes alpha last, so 0x80FF0000 is split into 255, 0, 0 and 128.
QColor ToQColor(uint32_t argb) {
    return QColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24);
}

// Wraps a number in the shared key that the setting constructors take for their trailing
// arguments; the angle and point settings pass null for the first two of these.
std::shared_ptr<ValueKey> Limit(double value) {
    return std::make_shared<ValueKey>(value);
}

// Round caps and joins keep open ends and sharp corners from growing spikes when the stroke is
// wide.
QPen StrokePen(uint32_t colour, float width) {
    QPen pen(ToQColor(colour));
    pen.setWidthF(width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Outline and fill share one colour. Save and restore confine the pen, brush and composition mode
// to this call, so successive passes do not affect each other.
void StrokePath(QPainter& canvas, const QPainterPath& path, uint32_t colour, float width, bool fill) {
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas.setPen(StrokePen(colour, width));
    canvas.setBrush(fill ? QBrush(ToQColor(colour)) : Qt::NoBrush);
    canvas.drawPath(path);
    canvas.restore();
}

}  // namespace

// storedDuration has to be set before the body runs, because building the settings reads it for
// each one.
TextShapeEffect::TextShapeEffect(std::shared_ptr<Resource> resource, Effect*, const TimeKey& duration)
    : TextEffectBase(std::move(resource), nullptr),
      storedDuration(duration),
      surface(std::make_unique<SkiaGLSurface>()) {
    BuildFromResource();
}

TextShapeEffect::~TextShapeEffect() = default;

// Looks the item up by name and uses the pointer only during this call. Without a text resource or
// a matching item the settings are still built, but with no points, and filter then returns false.
void TextShapeEffect::BuildFromResource() {
    auto text = std::dynamic_pointer_cast<TextResource>(GetResource());
    const TextResItem* item = text ? FindTextStyleItem(text->GetItemName()) : nullptr;
    BuildFromItem(item);
}

// Rebuilds the whole setting list: fifteen fixed settings, then one per point. New settings must
// not be slipped in between without adjusting the index constants, since ReadState,
// GetPointsScaled and SetPoints address them by position.
void TextShapeEffect::BuildFromItem(const TextResItem* item) {
    ClearSettings();
    bool closed = true;
    std::vector<PairF> points;
    if (item) {
        // Only the first option named auto_close, by uuid or title in any letter case, decides;
        // later ones are ignored. Without one the shape is closed.
        bool seenClose = false;
        for (const auto& option : item->options) {
            if (auto flag = std::dynamic_pointer_cast<PluginOptionsBool>(option)) {
                if (!seenClose && (strcasecmp(option->uuid.c_str(), "auto_close") == 0 ||
                                   strcasecmp(option->title.c_str(), "auto_close") == 0)) {
                    closed = flag->value;
                    seenClose = true;
                }
            } else if (auto point = std::dynamic_pointer_cast<PluginOptionsPos>(option)) {
                points.emplace_back(point->value.x, point->value.y);
            }
        }
    }
    const TimeKey& d = storedDuration;
    // Id and label are set before the setting joins the list, so nothing enters it unnamed.
    auto add = [this](std::shared_ptr<EffectSettingBase> setting, const std::string& id,
                      const std::string& label) {
        setting->SetInfo(id, label, "");
        AddSetting(setting);
    };
    add(std::make_shared<LinearDynamicSetting<ColorValue>>(1, d, ColorValue(255, 255, 255, 255, true)),
        "shape-line-color", GetTextPluginLabel("text_shape", "Line Color"));
    add(std::make_shared<LinearDynamicSetting<ValueKey>>(1, d, ValueKey(5.0), Limit(0), Limit(200), Limit(1)),
        "shape-line-size", GetTextPluginLabel("text_shape", "Line Size"));
    add(std::make_shared<SimpleDynamicSetting<bool>>(1, d, false), "shape-border-fill",
        GetTextPluginLabel("text_shape", "Fill"));
    add(std::make_shared<EffectSetting<bool>>(1, d, false), "shape-path-animate",
        GetTextPluginLabel("text_shape", "Animate"));
    add(std::make_shared<EffectSetting<int>>(1, d, 240), "shape-path-tween-type",
        GetTextPluginLabel("text_shape", "Animate Type"));
    // Held in seconds; ReadState multiplies by 1000, so the default 1.0 becomes 1000 milliseconds.
    add(std::make_shared<EffectSetting<ValueKey>>(1, d, ValueKey(1.0), Limit(0), Limit(5),
                                                  Limit(static_cast<double>(0.01f))),
        "shape-path-tween-time", GetTextPluginLabel("text_shape", "Animate Time"));
    add(std::make_shared<EffectSetting<bool>>(1, d, false), "shape-border-enable",
        GetTextPluginLabel("text_shape", "Enable"));
    add(std::make_shared<LinearDynamicSetting<ColorValue>>(1, d, ColorValue(128, 128, 128, 128, true)),
        "shape-border-color", GetTextPluginLabel("text_shape", "Border Color"));
    add(std::make_shared<LinearDynamicSetting<ValueKey>>(1, d, ValueKey(3.0), Limit(0), Limit(100), Limit(1)),
        "shape-border-size", GetTextPluginLabel("text_shape", "Border Size"));
    add(std::make_shared<EffectSetting<bool>>(1, d, false), "shape-shadow-enable",
        GetTextPluginLabel("text_shape", "Enable"));
    add(std::make_shared<LinearDynamicSetting<ColorValue>>(1, d, ColorValue(0, 0, 0, 255, true)),
        "shape-shadow-color", GetTextPluginLabel("text_shape", "Color"));
    add(std::make_shared<LinearDynamicSetting<ValueKey>>(1, d, ValueKey(53.0), Limit(0), Limit(100),
                                                         Limit(1)),
        "shape-shadow-blur", GetTextPluginLabel("text_shape", "Blur"));
    add(std::make_shared<LinearDynamicSetting<ValueKey>>(1, d, ValueKey(0.0), Limit(0), Limit(999),
                                                         Limit(0.001)),
        "shape-shadow-dist", GetTextPluginLabel("text_shape", "Distance"));
    add(std::make_shared<LinearDynamicSetting<Angle>>(1, d, Angle(0.0f), nullptr, nullptr,
                                                      std::make_shared<Angle>(0.001f)),
        "shape-shadow-angle", GetTextPluginLabel("text_shape", "Angle"));
    // The item's flag is only the starting value. Drawing reads this setting, so a later change to
    // it wins over the item.
    add(std::make_shared<SimpleDynamicSetting<bool>>(1, d, closed), "shape-auto-close",
        GetTextPluginLabel("text_shape", "Close"));
    const std::string pointLabel = GetTextPluginLabel("text_shape", "Point");
    // Points come last because their number varies with the item; ids count from 0, as in
    // "shape-point-idx-0".
    for (size_t i = 0; i < points.size(); ++i) {
        auto point = std::make_shared<LinearDynamicSetting<PixPos>>(
            1, d, PixPos(static_cast<float>(points[i].x.value), static_cast<float>(points[i].y.value)),
            nullptr, nullptr, std::make_shared<PixPos>(0.01f, 0.01f));
        point->SetVisible(true);
        point->SetAffectGLCtrlGraph(true);
        add(point, "shape-point-idx-" + std::to_string(i), pointLabel + " " + std::to_string(i));
    }
}

std::pair<float, bool> TextShapeEffect::GetLineInfo(const TimeKey& time) {
    return {static_cast<float>(GetSetting<ValueKey>(kLineSize)->GetValue(time).value),
            GetSetting<bool>(kAutoClose)->GetValue(time)};
}

std::vector<PairF> TextShapeEffect::GetPoints(const TimeKey& time) {
    return GetPointsScaled(PairF(1.0, 1.0), time);
}

// Walks from the first point setting to the end of the list and multiplies each coordinate by the
// scale. A point at (0.5, 0.25) with scale (1920, 1080) gives (960, 270), with y still as stored,
// not flipped.
std::vector<PairF> TextShapeEffect::GetPointsScaled(const PairF& scale, const TimeKey& time) {
    std::vector<PairF> points;
    const auto settings = GetSettings();
    for (size_t i = kFirstPoint; i < settings.size(); ++i) {
        if (auto point = std::dynamic_pointer_cast<EffectSetting<PixPos>>(settings[i])) {
            const PixPos p = point->GetValue(time);
            points.emplace_back(p.x * scale.x.value, p.y * scale.y.value);
        }
    }
    return points;
}

// Writes values into existing point settings at the given time and never adds or removes any:
// surplus points are dropped, and settings beyond the given points keep their values.
void TextShapeEffect::SetPoints(const std::vector<PairF>& points, const TimeKey& time) {
    const auto settings = GetSettings();
    for (size_t i = 0; i < points.size() && kFirstPoint + i < settings.size(); ++i) {
        if (auto point = std::dynamic_pointer_cast<EffectSetting<PixPos>>(settings[kFirstPoint + i]))
            point->SetValue(
                time, PixPos(static_cast<float>(points[i].x.value), static_cast<float>(points[i].y.value)));
    }
}

// Takes a snapshot of the settings at one time, so the drawing code below needs no access to them.
// The canvas and target sizes are not touched; filter fills them in afterwards.
void TextShapeEffect::ReadState(ShapeState& r, const TimeKey& t) {
    auto colour = [&](uint8_t index) { return Argb(GetSetting<ColorValue>(index)->GetValue(t)); };
    auto number = [&](uint8_t index) {
        return static_cast<float>(GetSetting<ValueKey>(index)->GetValue(t).value);
    };
    auto flag = [&](uint8_t index) { return GetSetting<bool>(index)->GetValue(t); };
    r.lineColor = colour(kLineColor);
    r.lineSize = number(kLineSize);
    r.fill = flag(kFill);
    r.animate = flag(kAnimate);
    r.closed = flag(kAutoClose);
    r.tweenType = GetSetting<int>(kTweenType)->GetValue(t);
    r.tweenTime = number(kTweenTime) * 1000.0f;
    r.border = flag(kBorderEnable);
    r.borderColor = colour(kBorderColor);
    r.borderSize = number(kBorderSize);
    r.shadow = flag(kShadowEnable);
    r.shadowColor = colour(kShadowColor);
    r.blur = number(kShadowBlur);
    r.distance = number(kShadowDistance);
    r.shadowAngle = GetSetting<Angle>(kShadowAngle)->GetValue(t).degrees;
    // Points and path are reset so that a reused record does not gather points from an earlier
    // frame.
    r.points.clear();
    r.path = QPainterPath();
    // Stored points measure y from the bottom while the painter measures from the top, so a stored
    // y of 0.25 becomes 0.75.
    for (const PairF& p : GetPoints(t))
        r.points.emplace_back(static_cast<float>(p.x.value), 1.0f - static_cast<float>(p.y.value));
}

// Scales the normalized points to target pixels: (0.5, 0.75) on a 1920 by 1080 target lands at
// (960, 810). Closing needs at least three points, since two would only retrace the same line.
void TextShapeEffect::BuildFullPath(ShapeState& r) {
    r.path = QPainterPath();
    if (r.points.empty()) return;
    const float W = r.targetWidth, H = r.targetHeight;
    r.path.moveTo(r.points[0].first * W, r.points[0].second * H);
    for (size_t i = 1; i < r.points.size(); ++i) r.path.lineTo(r.points[i].first * W, r.points[i].second * H);
    if (r.closed && r.points.size() >= 3) r.path.closeSubpath();
}

// Traces the outline up to the eased share q of its length: whole segments first, then part of the
// one where q falls. Points (0,0), (0.5,0), (0.5,0.5), left open, have two lengths of 0.5; at q
// 0.75 the first is drawn fully and s = (0.75 - 0.5) / 0.5 = 0.5, so the trace ends at (0.5,
// 0.25).
void TextShapeEffect::BuildAnimatedPath(ShapeState& r, double timeMs) {
    r.path = QPainterPath();
    if (r.points.empty()) return;
    // A tween time of zero counts as finished, which also avoids dividing by it.
    const double q = r.tweenTime > 0 ? Ease(ValueKey(timeMs / r.tweenTime), r.tweenType).value : 1.0;
    auto points = r.points;
    // Repeating point 0 at the end turns the closing edge into an ordinary segment that is traced
    // like the others.
    if (r.closed) points.push_back(points[0]);
    const float W = r.targetWidth, H = r.targetHeight;
    r.path.moveTo(points[0].first * W, points[0].second * H);
    // Cannot wrap below zero, because an empty list has already returned.
    const size_t segments = points.size() - 1;
    // Lengths are measured in normalized coordinates, not pixels, so on a wide target equal shares
    // of q may cover different pixel distances. before holds the length that precedes each
    // segment.
    std::vector<double> lengths(segments), before(segments);
    double total = 0;
    for (size_t i = 0; i < segments; ++i) {
        lengths[i] =
            std::hypot(points[i + 1].first - points[i].first, points[i + 1].second - points[i].second);
        before[i] = total;
        total += lengths[i];
    }
    // Coincident points: nothing to trace, the path is point 0 alone.
    if (segments == 0 || total <= 0.0) return;
    size_t end = 0;
    // Easing may leave the range 0 to 1. Below it the first segment is used and above it the last,
    // and s then falls outside 0 to 1 as well, so the tip overshoots along that segment's line.
    if (q <= 0.0) {
        end = 0;
    } else if (q > 1.0) {
        end = segments - 1;
    } else {
        bool found = false;
        for (size_t i = 0; i < segments; ++i) {
            // Open at the start and closed at the end, so a q on a joint belongs to the segment
            // that ends there, and a segment of zero length can never match.
            if (before[i] / total < q && q <= (before[i] + lengths[i]) / total) {
                end = i;
                found = true;
                break;
            }
        }
        if (!found) return;
    }
    for (size_t i = 0; i < end; ++i) r.path.lineTo(points[i + 1].first * W, points[i + 1].second * H);
    // Guards the division below when the first or last segment, chosen without the search, has no
    // length.
    if (lengths[end] <= 0.0) return;
    const float s = static_cast<float>((q - before[end] / total) / (lengths[end] / total));
    const float x = points[end].first + (points[end + 1].first - points[end].first) * s;
    const float y = points[end].second + (points[end + 1].second - points[end].second) * s;
    r.path.lineTo(x * W, y * H);
}

// Averages the height and width ratios of target to canvas, so strokes and shadow distance keep
// their proportion at other output sizes. A 960 by 540 target on a 1920 by 1080 canvas gives 0.5;
// an unknown canvas size gives 1.
float TextShapeEffect::SizeFactor(const ShapeState& r) {
    if (r.canvasWidth <= 0 || r.canvasHeight <= 0) return 1.0f;
    return (r.targetHeight / r.canvasHeight + r.targetWidth / r.canvasWidth) * 0.5f;
}

// The factor 0.017453292 turns degrees into radians. With y pointing down, angle 0 moves the
// shadow straight up by the distance, and angle 90 moves it to the right.
PairF TextShapeEffect::ShadowShift(const ShapeState& r, float f) {
    const double theta = (r.shadowAngle + 90.0) * 0.017453292;
    return PairF(-std::cos(theta) * r.distance * f, -std::sin(theta) * r.distance * f);
}

// Paints the silhouette into a transparent layer of its own, blurs that and places it shifted on
// the canvas. The separate layer keeps the blur away from what is already drawn.
void TextShapeEffect::DrawShadow(QPainter& canvas, const ShapeState& r, float f) {
    if (!r.shadow) return;
    const int W = static_cast<int>(r.targetWidth), H = static_cast<int>(r.targetHeight);
    if (W <= 0 || H <= 0) return;
    const PairF shift = ShadowShift(r, f);
    QImage layer(W, H, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are handed to OpenCV.
        QPainter painter(&layer);
        StrokePath(painter, r.path, r.shadowColor, (r.borderSize + r.lineSize) * f, r.fill);
    }
    if (r.blur > 0) {
        // Wraps the image's memory without copying, so the blur writes straight into the layer.
        // The row stride must be passed, as image rows may be padded.
        cv::Mat pixels(H, W, CV_8UC4, layer.bits(), static_cast<size_t>(layer.bytesPerLine()));
        // A zero kernel size makes OpenCV derive it from the sigma, which is the blur value.
        cv::GaussianBlur(pixels, pixels, cv::Size(0, 0), r.blur);
    }
    canvas.save();
    canvas.drawImage(QPointF(shift.x.value, shift.y.value), layer);
    canvas.restore();
}

// Paints from back to front: shadow, border, line. The path must be built first because all three
// use it.
void TextShapeEffect::DrawShape(QPainter& canvas, ShapeState& r, double timeMs) {
    // Once the tween time is reached the complete path takes over, so the finished shape does not
    // depend on where the easing ends.
    if (r.animate && timeMs < r.tweenTime - 0.001)
        BuildAnimatedPath(r, timeMs);
    else
        BuildFullPath(r);
    const float f = SizeFactor(r);
    DrawShadow(canvas, r, f);
    if (r.border && r.borderSize >= 0.01f)
        StrokePath(canvas, r.path, r.borderColor, (r.lineSize + r.borderSize) * f, r.fill);
    if (r.lineSize >= 0.01f) StrokePath(canvas, r.path, r.lineColor, r.lineSize * f, r.fill);
}

// Renders one frame into the output texture. False means there was nothing to draw, such as a
// shape without points, or that the device, frame buffer, sizes or surface were not usable.
bool TextShapeEffect::filter(const std::shared_ptr<UniversalInfo>& info, const std::shared_ptr<void>&,
                             const std::vector<std::shared_ptr<VideoFrame>>&,
                             const std::shared_ptr<VideoFrame>& output) {
    auto render = std::dynamic_pointer_cast<VideoUniversalInfo>(info);
    if (!render || !output || !output->GetTexture() || !render->device) return false;
    GLPainter* painter = render->device->GetPainter();
    FrameBufferObject* fbo = painter ? painter->GetFrameBuffer() : nullptr;
    if (!fbo) return false;
    const TimeKey t = render->BlockTime();
    const int W = render->outputSize.first;
    const int H = render->outputSize.second;
    if (W <= 0 || H <= 0) return false;
    ShapeState record;
    ReadState(record, t);
    record.canvasWidth = static_cast<float>(render->canvasSize.first);
    record.canvasHeight = static_cast<float>(render->canvasSize.second);
    record.targetWidth = static_cast<float>(W);
    record.targetHeight = static_cast<float>(H);
    // Checked before the output is resized or bound, so a shape without points leaves the frame
    // untouched.
    if (record.points.empty()) return false;

    Texture2D* target = output->GetTexture();
    const bool hdr = DefaultTextureIsHalfFloat();
    Texture2D* drawn = target;
    // When default textures are half float, the shape is drawn into a temporary RGBA texture first
    // and transferred to the RGBA16F target afterwards; otherwise it is drawn on the target
    // directly.
    if (hdr) {
        if (!render->framePool) return false;
        drawn = render->framePool->NewTexture(PairF(W, H), ImagePixelFormat::RGBA);
        if (!drawn) return false;
        drawn->Resize(W, H, ImagePixelFormat::RGBA);
    } else {
        target->Resize(W, H, ImagePixelFormat::RGBA);
    }
    output->SetSize(W, H);
    // Binds with a transparent clear colour, so pixels outside the shape stay see-through.
    if (!fbo->BindColor(drawn, {0.0f, 0.0f, 0.0f, 0.0f})) return false;
    const bool begun = surface->Begin(fbo->GetFramebuffer(), fbo->GetWidth(), fbo->GetHeight(), 0);
    if (begun) DrawShape(*surface->Canvas(), record, t.value);
    // End and Unbind run even when Begin failed, so that the early return below does not leave the
    // frame buffer bound.
    surface->End();
    fbo->Unbind(true);
    if (!begun) {
        LOG_WARN("[TextShapeEffect]The shape cannot be drawn on the target");
        return false;
    }
    if (hdr) {
        target->Resize(W, H, ImagePixelFormat::RGBA16F);
        if (!fbo->BindClear(target, false)) return false;
        painter->InputTransformDefault(drawn, nullptr, nullptr);
        fbo->Unbind(true);
    }
    return true;
}

// The constructor first builds settings from the style item; these are then replaced by clones of
// the current ones, which carry the edited values. This effect must be owned by a shared pointer
// for the final CopyFrom.
std::shared_ptr<Effect> TextShapeEffect::Clone(Effect* parent) {
    // The first setting's duration is preferred to storedDuration, which keeps the value given at
    // construction.
    auto first = GetSettingAt(0);
    const TimeKey duration = first ? first->GetDuration() : storedDuration;
    auto copy = std::make_shared<TextShapeEffect>(GetResource(), parent, duration);
    // Settings made from this effect's own list, so the copy has as many points as this one.
    copy->ClearSettings();
    for (const auto& setting : GetSettings()) copy->AddSetting(setting->Clone(copy.get()));
    copy->CopyFrom(shared_from_this());
    return copy;
}

// Opens a continuous change under a fixed key; EndControl closes it and returns the resulting
// command, so the two calls belong in pairs around one interaction.
void TextShapeEffect::BeginControl() {
    BeginContinuousSetting("__shape_control__");
}

std::shared_ptr<EffectCopyCmd> TextShapeEffect::EndControl(bool keep) {
    return EndContinuousSetting(keep);
}

// Makes a new control on each call and keeps no pointer to it, whatever name is passed.
GLCtrlBase* TextShapeEffect::CreateCtrl(const std::string&) {
    return new TextShapeCtrl();
}
