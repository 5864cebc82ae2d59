/*
 * Draws a title's shadow from settings evaluated at the frame time. InitFromOption adds the
 * settings in a fixed order and the getters read them back by index, so the two must change
 * together. UpdateAtTime copies the values of one time into the record, and Draw takes the
 * shadow's values from that record alone, so UpdateAtTime has to run first for a frame to show its
 * own values. Draw paints the glyph outlines into a separate image, blurs that and puts it on the
 * canvas, so the blur never touches what is already drawn there.
 */
#include "src/effects/titles/TextShadow/TextShadowEffect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QPainter>

#include "src/model/effectmodel/Attribute/Angle.h"
#include "src/model/effectmodel/Attribute/ColorValue.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/model/pluginoptions/PluginOptionsTitleShadow.h"
#include "src/base/text/StyledText.h"
#include "src/effects/titles/plugin/TextPluginServices.h"
#include "src/effects/textrender/TextCanvasRenderer.h"
#include "src/effects/textrender/TextCharRecord.h"
#include "src/effects/textrender/TextPaintUtils.h"

namespace {

// Unpacks 0xAARRGGBB: 0x80FF0000 becomes red 255, green 0, blue 0 and alpha 128. ToArgb packs in
// the same order.
ColorValue ToColorValue(uint32_t argb) {
    return ColorValue((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF, true);
}

uint32_t ToArgb(const ColorValue& c) {
    // The casts come before the shifts because an alpha of 128 or more, shifted by 24, does not
    // fit a signed 32-bit int.
    return (static_cast<uint32_t>(c.a) << 24) | (static_cast<uint32_t>(c.r) << 16) |
           (static_cast<uint32_t>(c.g) << 8) | c.b;
}

// One box-blur pass of radius r along rows (horizontal) or columns, on premultiplied pixels.
void BoxPass(QImage& image, int r, bool horizontal) {
    const int w = image.width(), h = image.height();
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    // The pass writes its results back into the image, so it reads from a copy of the line: the
    // sliding sum must take out exactly the values it once put in.
    std::vector<uint32_t> line(static_cast<size_t>(length));
    const int window = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> uint32_t& {
            return horizontal ? reinterpret_cast<uint32_t*>(image.scanLine(l))[i]
                              : reinterpret_cast<uint32_t*>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i) line[static_cast<size_t>(i)] = at(i);
        uint32_t sum[4] = {0, 0, 0, 0};
        // Pixels beyond the ends count as transparent, which fades the blur out at the image's
        // edge. A sign of -1 becomes a huge unsigned factor, and the wrap-around of unsigned
        // arithmetic turns the addition into a subtraction.
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= length) return;
            const uint32_t p = line[static_cast<size_t>(i)];
            for (int c = 0; c < 4; ++c) sum[c] += static_cast<uint32_t>(sign) * ((p >> (8 * c)) & 0xFF);
        };
        for (int i = -r; i <= r; ++i) add(i, 1);
        // The sum holds the window around i; after the write, the pixel at i - r leaves and the
        // one at i + r + 1 enters, so the cost does not grow with the radius. With r = 1, a
        // channel of 0, 255, 0 becomes 85, 85, 85. The four channels share the same weights, so
        // colour stays within alpha as premultiplied pixels require.
        for (int i = 0; i < length; ++i) {
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c) out |= (sum[c] / static_cast<uint32_t>(window)) << (8 * c);
            at(i) = out;
            add(i - r, -1);
            add(i + r + 1, 1);
        }
    }
}

// Three box passes each way approximate a Gaussian of about the given radius.
void Blur(QImage& image, float radius) {
    // A radius of 10 gives passes of 5, which together spread a pixel by up to 15. The minimum of
    // 1 keeps a tiny radius from becoming a pass that changes nothing.
    const int r = std::max(1, static_cast<int>(std::lround(radius / 2.0f)));
    for (int pass = 0; pass < 3; ++pass) {
        BoxPass(image, r, true);
        BoxPass(image, r, false);
    }
}

}  // namespace

TextShadowEffect::TextShadowEffect(std::shared_ptr<Resource> resource, Effect* parent)
    : TextChildEffect(std::move(resource), parent) {}
TextShadowEffect::TextShadowEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : TextChildEffect(std::move(resource), owner) {}
TextShadowEffect::~TextShadowEffect() = default;

std::shared_ptr<Effect> TextShadowEffect::Clone(Effect* parent) {
    std::shared_ptr<Effect> self = shared_from_this();
    auto copy = std::make_shared<TextShadowEffect>(GetResource(), parent);
    copy->CopyFrom(self);
    return copy;
}

// The record is copied along with the settings, so a clone can be drawn with the same values
// before its first UpdateAtTime. Another effect type still gets the base copy and returns true,
// with the record left as it was.
bool TextShadowEffect::CopyFrom(const std::shared_ptr<Effect>& other) {
    if (!Effect::CopyFrom(other)) return false;
    if (auto same = std::dynamic_pointer_cast<TextShadowEffect>(other)) record = same->record;
    return true;
}

// An option that is null or of another type gives a switched-off, opaque black shadow without
// offset, blur or strength. The option stores its offset as x and y, while the settings keep
// distance and angle, so the offset is converted first.
void TextShadowEffect::InitFromOption(const PluginOptions* option, const TimeKey& duration, int ordinal) {
    const auto* shadow = dynamic_cast<const PluginOptionsTitleShadow*>(option);
    SetEnabled(ordinal == 1);
    SetName("Shadow");
    // Clearing first lets the effect be initialised again without a second set of settings behind
    // the first, which the fixed indices would never reach.
    ClearSettings();
    const std::string suffix = ChildSettingSuffix(ordinal);
    const float offx = shadow ? shadow->offx : 0.0f, offy = shadow ? shadow->offy : 0.0f;
    const Offset offset(offx, offy);
    // From here the order of the additions is the index the getters use: 0 enable, 1 colour, 2
    // blur, 3 distance, 4 angle, 5 strength.
    auto enable = std::make_shared<EffectSetting<bool>>(1, duration, shadow ? shadow->enable : false);
    enable->SetEffectEnableSetting(true);
    enable->SetVisible(true);
    AddNamedSetting(enable, kEnableId + suffix, GetTextPluginLabel("", "Enable"));
    const uint32_t color = shadow ? brevanti::ColorFromHexString(shadow->color.c_str()) : 0xFF000000;
    AddNamedSetting(std::make_shared<LinearDynamicSetting<ColorValue>>(1, duration, ToColorValue(color)),
                    kColorId + suffix, GetTextPluginLabel("", "Color"));
    auto intRange = [&](int value) {
        return std::make_shared<LinearDynamicSetting<int>>(1, duration, value, std::make_shared<int>(0),
                                                           std::make_shared<int>(100),
                                                           std::make_shared<int>(1));
    };
    // Blur and strength are whole numbers as settings, so a fraction in the option is cut off: 2.7
    // becomes 2.
    AddNamedSetting(intRange(static_cast<int>(shadow ? shadow->blur : 0.0f)), kBlurId + suffix,
                    GetTextPluginLabel("", "Blur"));
    AddNamedSetting(
        std::make_shared<LinearDynamicSetting<ValueKey>>(
            1, duration, ValueKey(offset.dist), std::make_shared<ValueKey>(0.0),
            std::make_shared<ValueKey>(999.0), std::make_shared<ValueKey>(static_cast<double>(0.001f))),
        kDistanceId + suffix, GetTextPluginLabel("", "Distance"));
    AddNamedSetting(std::make_shared<LinearDynamicSetting<Angle>>(1, duration, Angle(offset.angle), nullptr,
                                                                  nullptr, std::make_shared<Angle>(0.001f)),
                    kAngleId + suffix, GetTextPluginLabel("", "Angle"));
    AddNamedSetting(intRange(static_cast<int>(shadow ? shadow->expand : 0.0f)), kStrengthId + suffix,
                    GetTextPluginLabel("", "Strength"));
    record.strength = shadow ? shadow->expand : 0.0f;
    record.type = shadow ? shadow->stype : 0;
    record.offsetX = offx;
    record.offsetY = offy;
}

// Turns distance and angle into an x and y offset. Adding 90 degrees makes angle 0 point along
// positive y and angle 90 along positive x: a distance of 10 gives (0, 10) and (10, 0).
void TextShadowEffect::UpdateAtTime(const TimeKey& time) {
    record.color = GetColorAt(time);
    record.blur = static_cast<float>(GetBlurAt(time));
    const Offset offset = GetOffsetAt(time);
    const float theta = (offset.angle + 90.0f) * 0.017453292f;
    record.offsetX = -offset.dist * std::cos(theta);
    record.offsetY = offset.dist * std::sin(theta);
    record.strength = static_cast<float>(GetStrengthAt(time));
}

// The switch is read and written at time 0 whatever the frame time, so it holds for the whole
// title and is not animated.
bool TextShadowEffect::IsActive() {
    return get_value<bool>(TimeKey(0.0), 0);
}
void TextShadowEffect::SetActive(bool flag, const TimeKey&) {
    set_value<bool>(flag, TimeKey(0.0), 0);
}

uint32_t TextShadowEffect::GetColorAt(const TimeKey& time) {
    if (SettingCount() < 2) {
        get_value<ColorValue>(time, 1);  // logs
        return 0xFF000000;
    }
    return ToArgb(get_value<ColorValue>(time, 1));
}
int TextShadowEffect::GetBlurAt(const TimeKey& time) {
    return get_value<int>(time, 2);
}
Offset TextShadowEffect::GetOffsetAt(const TimeKey& time) {
    Offset offset;
    offset.dist = static_cast<float>(get_value<ValueKey>(time, 3).value);
    offset.angle = get_value<Angle>(time, 4).degrees;
    return offset;
}
int TextShadowEffect::GetStrengthAt(const TimeKey& time) {
    return get_value<int>(time, 5);
}

// A null preset changes nothing. The preset already carries distance and angle, so no conversion
// from x and y is needed here.
void TextShadowEffect::ApplyPreset(const TextPresetShadowValues* preset, const TimeKey& time) {
    if (!preset) return;
    SetActive(preset->enabled, time);
    SetValuesAt(brevanti::ColorFromHexString(preset->color.c_str()), static_cast<int>(preset->blur),
                preset->offd, preset->offa, static_cast<int>(preset->expand), time);
}

void TextShadowEffect::SetValuesAt(uint32_t color, int blur, float distance, float angle, int strength,
                                   const TimeKey& time) {
    if (SettingCount() < 4) return;
    for (int i = 0; i < 4; ++i) GetSettingAt(static_cast<uint8_t>(i))->ClearKeyframes();
    set_value<ColorValue>(ToColorValue(color), time, 1);
    set_value<int>(blur, time, 2);
    set_value<ValueKey>(ValueKey(distance, 1e-9), time, 3);
    set_value<Angle>(Angle(angle), time, 4);
    set_value<int>(strength, time, 5);
}

void TextShadowEffect::Draw(TextDrawContext& context) {
    if (!context.renderer || !context.canvas || !context.canvas->device()) return;
    QPainter& canvas = *context.canvas;
    TextCanvasRenderer& renderer = *context.renderer;
    TextCharRecord offset;
    offset.offsetX = record.offsetX;
    offset.offsetY = record.offsetY;
    ApplyLayerOffset(offset, renderer);
    const QTransform base = canvas.transform();
    // Where the shadow lands on the device, with room for the blur and the strength.
    QRectF bounds;
    for (const auto& glyph : renderer.GlyphPaths())
        bounds |= (ComposeGlyphTransform(glyph.matrix, renderer) * base).mapRect(glyph.path.boundingRect());
    // Room for what spreads past the outlines: blur 10 and strength 4 give 26, where the blur
    // passes reach 15 pixels and the stroke adds 4 under an unscaled transform.
    const qreal margin = record.blur * 2 + record.strength + 2;
    const QRect device(0, 0, canvas.device()->width(), canvas.device()->height());
    // Clipping to the device bounds the size of the layer; a shadow wholly outside it ends here,
    // before an empty image is created.
    const QRect area = bounds.adjusted(-margin, -margin, margin, margin).toAlignedRect() & device;
    if (area.isEmpty()) return;
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the layer before Blur
        // changes the pixels directly.
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const uint32_t shadowAlpha = (record.color >> 24) & 0xFF;
        for (const auto& glyph : renderer.GlyphPaths()) {
            if (glyph.path.isEmpty()) continue;
            // Multiplies the shadow's opacity by the glyph's, so a fading character fades its
            // shadow too: 128 and 128 give 64.
            const uint32_t alpha = shadowAlpha * ((glyph.color >> 24) & 0xFF) / 255;
            const QColor color = ArgbColor((alpha << 24) | (record.color & 0x00FFFFFF));
            // Applied left to right: glyph to text, text to device, then device to layer, whose
            // origin is the area's top left corner.
            painter.setTransform(ComposeGlyphTransform(glyph.matrix, renderer) * base *
                                 QTransform::fromTranslate(-area.left(), -area.top()));
            painter.fillPath(glyph.path, color);
            if (record.strength > 0) {
                // The pen is centred on the outline, so twice the strength widens the shape by the
                // strength itself; the inner half falls on the fill.
                painter.setPen(QPen(color, record.strength * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(glyph.path);
            }
        }
    }
    if (record.blur > 0) Blur(layer, record.blur);
    canvas.save();
    // The layer is already in device pixels, so drawing it under the text's transform would apply
    // that transform twice. The save and restore hand the canvas back unchanged to whatever draws
    // next.
    canvas.resetTransform();
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas.drawImage(area.topLeft(), layer);
    canvas.restore();
}
