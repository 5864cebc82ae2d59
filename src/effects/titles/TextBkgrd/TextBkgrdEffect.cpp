/*
 * Draws the plate behind a title from settings that can change over time. InitFromOption creates
 * the settings in a fixed order and the accessors find them by index, so it has to run before
 * them. For a frame, Draw gathers the values through BuildDrawParams, scales the text's box about
 * its centre and hands both to DrawPlate, which places the plate with BackgroundRect and paints it
 * as image, gradient or plain colour. The last loaded image stays in a cache, which is handed on
 * when the effect is copied.
 */
#include "src/effects/titles/TextBkgrd/TextBkgrdEffect.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "src/model/effectmodel/Attribute/Angle.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/model/effectmodel/Attribute/SettingResource.h"
#include "src/model/pluginoptions/PluginOptionsTitleBkgrd.h"
#include "src/base/text/StyledText.h"
#include "src/effects/titles/plugin/TextPluginServices.h"
#include "src/effects/textrender/TextCanvasRenderer.h"
#include "src/effects/textrender/TextCharRecord.h"
#include "src/effects/textrender/TextPaintUtils.h"

namespace {

// Positions of the settings in the order InitFromOption adds them, so a setting inserted or moved
// there shifts these numbers. Position 7 is the keep-aspect setting, which is why distance follows
// at 8.
constexpr int kEnable = 0, kColor = 1, kImage = 2, kUsingImage = 3, kRadius = 4, kScaleW = 5, kScaleH = 6,
              kDistance = 8, kAngle = 9;

std::string Label(const char* english) {
    const std::string text = GetTextPluginText("text_traditional", english);
    return text.empty() ? english : text;
}

std::shared_ptr<LinearDynamicSetting<ValueKey>> Ranged(const TimeKey& duration, double value, double min,
                                                       double max, double step) {
    return std::make_shared<LinearDynamicSetting<ValueKey>>(
        1, duration, ValueKey(value), std::make_shared<ValueKey>(min), std::make_shared<ValueKey>(max),
        std::make_shared<ValueKey>(step));
}

}  // namespace

TextBkgrdEffect::TextBkgrdEffect(std::shared_ptr<Resource> resource, Effect* parent)
    : TextHolderEffect(std::move(resource), parent) {}
TextBkgrdEffect::TextBkgrdEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : TextHolderEffect(std::move(resource), owner) {}
TextBkgrdEffect::~TextBkgrdEffect() = default;

std::shared_ptr<Effect> TextBkgrdEffect::Clone(Effect* parent) {
    // shared_from_this needs the effect to be owned by a shared_ptr already, so Clone cannot be
    // called on one that lives on the stack.
    std::shared_ptr<Effect> self = shared_from_this();
    auto copy = std::make_shared<TextBkgrdEffect>(GetResource(), parent);
    copy->CopyFrom(self);
    return copy;
}

bool TextBkgrdEffect::CopyFrom(const std::shared_ptr<Effect>& other) {
    if (!Effect::CopyFrom(other)) return false;
    // The cache's contents are copied, not the pointer to it: both effects share the loaded image,
    // but a later change of path in one leaves the other's cache alone.
    if (auto same = std::dynamic_pointer_cast<TextBkgrdEffect>(other)) *mImageCache = *same->mImageCache;
    return true;
}

bool TextBkgrdEffect::CopyValuesFrom(const std::shared_ptr<Effect>& other,
                                     const std::shared_ptr<BlockDuration>& otherDuration) {
    if (!Effect::CopyValuesFrom(other, otherDuration)) return false;
    if (auto same = std::dynamic_pointer_cast<TextBkgrdEffect>(other)) *mImageCache = *same->mImageCache;
    return true;
}

// Rebuilds the settings from a background option. For null or an option of another type record is
// null, and the plate starts switched off, white, with radius 50 and scales of 1.
void TextBkgrdEffect::InitFromOption(const PluginOptions* option, const TimeKey& duration, int) {
    const auto* record = dynamic_cast<const PluginOptionsTitleBkgrd*>(option);
    SetName("Background");
    ClearSettings();
    auto enable = std::make_shared<EffectSetting<bool>>(1, duration, record != nullptr);
    enable->SetEffectEnableSetting(true);
    enable->SetVisible(true);
    AddNamedSetting(enable, "bkgrd-enable-option", Label("Enable"));
    TitleColor color;
    if (record) {
        color.ctype = record->ctype;
        color.color = brevanti::ColorFromHexString(record->color.c_str());
        color.gradient = ParseGradientText(record->gradient.c_str(), record->gradient.size());
    } else {
        color.color = 0xFFFFFFFF;
    }
    color.angle = 0;
    color.lbl = true;
    // DrawPlate needs at least two stops to paint a gradient, so a shorter list is reset before it
    // is stored.
    if (color.gradient.size() < 2) ResetGradient(color.gradient);
    AddNamedSetting(std::make_shared<SimpleDynamicSetting<TitleColor>>(1, duration, color),
                    "bkgrd-color--option", Label("Color"));
    SettingResource image;
    image.path = record ? record->image : std::string();
    image.supported = {2};
    auto imageSetting = std::make_shared<EffectSetting<SettingResource>>(1, duration, image);
    imageSetting->SetAffectDataOrgnization(true);
    AddNamedSetting(imageSetting, "bkgrd-image--option", Label("Image"));
    AddNamedSetting(std::make_shared<EffectSetting<bool>>(1, duration, false), "bkgrd-image-using-option",
                    Label("Using Image"));
    AddNamedSetting(Ranged(duration, record ? record->radius : 50.0, 0, 500, 1), "bkgrd-radius-option",
                    Label("Radius"));
    AddNamedSetting(Ranged(duration, record ? record->scalex : 1.0, 0.0001, 10, 0.001), "bkgrd-scaleW-option",
                    Label("Width Scale"));
    AddNamedSetting(Ranged(duration, record ? record->scaley : 1.0, 0.0001, 10, 0.001), "bkgrd-scaleH-option",
                    Label("Height Scale"));
    AddNamedSetting(std::make_shared<EffectSetting<bool>>(1, duration, true), "bkgrd-keep-aspect-option",
                    Label("Keep Aspect"));
    // The record keeps the offset as Cartesian components; the settings hold it as distance and angle.
    const Offset offset = record ? Offset(record->offx, record->offy) : Offset();
    AddNamedSetting(Ranged(duration, offset.dist, 0, 999, 0.01), "bkgrd-offdis-option", Label("Distance"));
    AddNamedSetting(std::make_shared<LinearDynamicSetting<Angle>>(1, duration, Angle(offset.angle), nullptr,
                                                                  nullptr, std::make_shared<Angle>(0.001f)),
                    "bkgrd-offagl-option", Label("Angle"));
}

bool TextBkgrdEffect::IsEnabledAt(const TimeKey& time) {
    return get_value<bool>(time, kEnable);
}
bool TextBkgrdEffect::IsActive() {
    return get_value<bool>(TimeKey(0.0), kEnable);
}
// The time argument is dropped: the flag is written at time 0, where IsActive reads it, while
// IsEnabledAt asks for a given moment.
void TextBkgrdEffect::SetActive(bool flag, const TimeKey&) {
    set_value<bool>(flag, TimeKey(0.0), kEnable);
}
TitleColor TextBkgrdEffect::GetColorAt(const TimeKey& time) {
    return get_value<TitleColor>(time, kColor);
}
std::string TextBkgrdEffect::GetImagePath(const TimeKey& time) {
    return get_value<SettingResource>(time, kImage).path;
}
ValueKey TextBkgrdEffect::GetRadiusAt(const TimeKey& time) {
    return get_value<ValueKey>(time, kRadius);
}
Scale TextBkgrdEffect::GetScaleAt(const TimeKey& time) {
    return Scale(static_cast<float>(get_value<ValueKey>(time, kScaleW).value),
                 static_cast<float>(get_value<ValueKey>(time, kScaleH).value));
}
Offset TextBkgrdEffect::GetOffsetAt(const TimeKey& time) {
    Offset offset;
    offset.dist = static_cast<float>(get_value<ValueKey>(time, kDistance).value);
    offset.angle = get_value<Angle>(time, kAngle).degrees;
    return offset;
}
void TextBkgrdEffect::SetOffsetAt(const Offset& offset, const TimeKey& time) {
    set_value<ValueKey>(ValueKey(offset.dist), time, kDistance);
    set_value<Angle>(Angle(offset.angle), time, kAngle);
}

// Puts a preset's look into the settings at the given time. Null changes nothing, and a preset
// that is not affecting only switches the plate off, leaving its colour, image and geometry as
// they were.
void TextBkgrdEffect::ApplyBkgrdPreset(const TextPresetBkgrdValues* preset, const TimeKey& time) {
    if (!preset) return;
    if (!preset->affecting) {
        set_value<bool>(false, time, kEnable);
        return;
    }
    // Starting from the stored colour keeps the fields the preset does not carry, such as lbl; the
    // image setting below keeps its supported list in the same way.
    TitleColor color = GetColorAt(time);
    color.ctype = preset->btype;
    color.color = brevanti::ColorFromHexString(preset->color.c_str());
    color.gradient = ParseGradient(preset->gradient);
    color.angle = preset->angle;
    set_value<TitleColor>(color, time, kColor);
    SettingResource image = get_value<SettingResource>(time, kImage);
    image.path = preset->image;
    set_value<SettingResource>(image, time, kImage);
    set_value<bool>(true, time, kEnable);
    set_value<ValueKey>(ValueKey(preset->raduis), time, kRadius);
    set_value<ValueKey>(ValueKey(preset->scalex), time, kScaleW);
    set_value<ValueKey>(ValueKey(preset->scaley), time, kScaleH);
    Offset offset;
    offset.dist = preset->offd;
    offset.angle = preset->offa;
    SetOffsetAt(offset, time);
}

TextBkgrdParams TextBkgrdEffect::BuildDrawParams(const TimeKey& time) {
    TextBkgrdParams params;
    const bool usingImage = get_value<bool>(time, kUsingImage);
    static_cast<TitleColor&>(params.pattern) = GetColorAt(time);
    params.pattern.image = GetImagePath(time);
    // The using-image switch outranks the stored kind: a gradient with ctype 1 is drawn as an
    // image while it is on. This has to follow the colour assignment, which would otherwise
    // overwrite it.
    if (usingImage) params.pattern.ctype = 2;
    params.radius = static_cast<float>(GetRadiusAt(time).value);
    const Scale scale = GetScaleAt(time);
    params.scaleX = scale.scalex;
    params.scaleY = scale.scaley;
    const Offset offset = GetOffsetAt(time);
    params.offsetDistance = offset.dist;
    params.offsetAngle = offset.angle;
    return params;
}

// Sizes and places the plate without turning it; DrawPlate turns it about its own centre
// afterwards. The offset is turned by theta here so that the plate keeps its place relative to the
// rotated text. For a 100 x 40 box at (0, 0), scales 1.2 and 1.5, distance 10, angle 90 and theta
// 90, the offset (10, 0) becomes (0, 10), the centre (50, 30), and the plate runs from (-10, 0) to
// (110, 60).
QRectF TextBkgrdEffect::BackgroundRect(const QRectF& box, const TextBkgrdParams& params, float theta,
                                       QPointF* moved) {
    // The 270 makes angle 0 point up, since y grows downwards; the added 360000, a whole number of
    // turns, keeps fmod from returning a negative result for ordinary negative angles.
    const float alpha = std::fmod(params.offsetAngle + 270.0f + 360000.0f, 360.0f);
    const float rad = alpha * 0.017453292f, t = theta * 0.017453292f;
    const float ox = std::cos(rad) * params.offsetDistance, oy = std::sin(rad) * params.offsetDistance;
    const QPointF turned(ox * std::cos(t) - oy * std::sin(t), ox * std::sin(t) + oy * std::cos(t));
    if (moved) *moved = turned;
    const double w = box.width() * params.scaleX, h = box.height() * params.scaleY;
    const QPointF centre = box.center() + turned;
    return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
}

void TextBkgrdEffect::Draw(TextDrawContext& context) {
    if (!context.renderer || !context.canvas) return;
    if (!IsEnabledAt(context.time)) return;
    const TextBkgrdParams params = BuildDrawParams(context.time);
    const TextCanvasRenderer& renderer = *context.renderer;
    const QRectF text = renderer.TextRect();
    const QPointF scale = renderer.Scale();
    // The renderer's scale is applied about the centre of the text: a 200 x 50 text at scale 2
    // gives a 400 x 100 box with the same centre.
    const double w = text.width() * scale.x(), h = text.height() * scale.y();
    const QRectF box(text.center().x() - w / 2, text.center().y() - h / 2, w, h);
    int kind = params.pattern.ctype == 2 ? 2 : (params.pattern.ctype != 0 ? 1 : 0);
    DrawPlate(context, params, box, kind);
}

void TextBkgrdEffect::DrawPlate(TextDrawContext& context, const TextBkgrdParams& params, const QRectF& box,
                                int kind) {
    QPainter& canvas = *context.canvas;
    const TextCanvasRenderer& renderer = *context.renderer;
    const float theta = std::fmod(renderer.Rotation() + 360000.0f, 360.0f);
    QRectF plateBox = box;
    std::shared_ptr<const QImage> image;
    if (kind == 2) {
        // The file is read only when the path differs from the cached one or no image is held. A
        // failed load leaves the image null, so nothing is painted and the next draw tries again;
        // a file replaced under the same path is not noticed while the old image is cached.
        if (!(mImageCache->image && mImageCache->path == params.pattern.image)) {
            mImageCache->path = params.pattern.image;
            mImageCache->image = LoadImageFile(params.pattern.image);
        }
        image = mImageCache->image;
        if (!image) return;
        // FitRectToAspect is given sizes only, so its result has to be moved to the box's corner.
        const QRectF fit = FitRectToAspect(box.size(), image->size());
        plateBox = fit.translated(box.topLeft());
    }
    const QRectF plate = BackgroundRect(plateBox, params, theta);
    // Half the shorter side is the largest usable radius: a 200 x 60 plate with radius 50 gets 30,
    // which makes its short ends half circles.
    const double r = std::min<double>(params.radius, std::min(plate.width(), plate.height()) / 2.0);
    const QPointF centre = plate.center();
    // Row-vector form of T(centre) x R(theta) x T(-centre), then the output matrix.
    QTransform rotation = QTransform::fromTranslate(-centre.x(), -centre.y());
    rotation *= QTransform().rotate(theta);
    rotation *= QTransform::fromTranslate(centre.x(), centre.y());
    const QTransform matrix = rotation * renderer.outputMatrix;
    QPainterPath shape;
    if (params.radius > 0)
        shape.addRoundedRect(plate, r, r);
    else
        shape.addRect(plate);
    canvas.save();
    // Combining keeps the transform the canvas already has and applies this one before it; the
    // restore at the end undoes it along with the clip and the composition mode.
    canvas.setTransform(matrix, true);
    if (kind == 2) {
        canvas.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        // The clip is set after the transform, so it turns with the plate, and intersecting
        // respects a clip already on the canvas.
        if (params.radius > 0) canvas.setClipPath(shape, Qt::IntersectClip);
        canvas.drawImage(plate, *image);
    } else if (kind == 1 && params.pattern.gradient.size() >= 2) {
        TextCharRecord record;
        record.angle = theta;
        UpdateGradientLine(record, params.pattern.gradient, plate);
        TextPaint paint = SetupTextPaintRound(record);
        paint.stroke = false;
        DrawPathWithPaint(canvas, shape, paint);
    } else {
        // A gradient of one stop is that stop's colour; none at all is the plain colour.
        uint32_t colour = params.pattern.color;
        if (kind == 1 && params.pattern.gradient.size() == 1) colour = params.pattern.gradient.front().color;
        canvas.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        canvas.fillPath(shape, ArgbColor(colour));
    }
    canvas.restore();
}
