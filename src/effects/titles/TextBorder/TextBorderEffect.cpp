/*
 * Draws one border of a title by filling a widened copy of the glyph outlines. Enable, colour and
 * size are settings at positions 0, 1 and 2, in the order InitFromOption adds them. Draw reads the
 * record and not the settings, so UpdateAtTime has to run first for the frame's time; the offset
 * reaches the record only through InitFromOption or a copy.
 */
#include "src/effects/titles/TextBorder/TextBorderEffect.h"

#include <QPainter>

#include "src/model/effectmodel/Attribute/ColorValue.h"
#include "src/model/effectmodel/Attribute/EffectDynamicSetting.h"
#include "src/model/pluginoptions/PluginOptionsTitleBorder.h"
#include "src/base/text/StyledText.h"
#include "src/effects/titles/plugin/TextPluginServices.h"
#include "src/effects/textrender/TextCanvasRenderer.h"
#include "src/effects/textrender/TextCharRecord.h"
#include "src/effects/textrender/TextPaintUtils.h"

namespace {

ColorValue ToColorValue(uint32_t argb) {
    return ColorValue((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF, true);
}

// Inverse of ToColorValue for channels of 0 to 255: 0x80FF0000 is red 255 with alpha 128 in both
// directions. Nothing is masked here, so a larger value would run into the channel above it.
uint32_t ToArgb(const ColorValue& c) {
    return (static_cast<uint32_t>(c.a) << 24) | (static_cast<uint32_t>(c.r) << 16) |
           (static_cast<uint32_t>(c.g) << 8) | c.b;
}

}  // namespace

TextBorderEffect::TextBorderEffect(std::shared_ptr<Resource> resource, Effect* parent)
    : TextChildEffect(std::move(resource), parent) {}
TextBorderEffect::TextBorderEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : TextChildEffect(std::move(resource), owner) {}
TextBorderEffect::~TextBorderEffect() = default;

std::shared_ptr<Effect> TextBorderEffect::Clone(Effect* parent) {
    std::shared_ptr<Effect> self = shared_from_this();
    auto copy = std::make_shared<TextBorderEffect>(GetResource(), parent);
    copy->CopyFrom(self);
    return copy;
}

bool TextBorderEffect::CopyFrom(const std::shared_ptr<Effect>& other) {
    if (!Effect::CopyFrom(other)) return false;
    // The offset has no setting of its own, so it would be lost if the record were not copied.
    if (auto same = std::dynamic_pointer_cast<TextBorderEffect>(other)) record = same->record;
    return true;
}

// Without a border option the settings start as disabled, opaque black and size 2. SetEnabled
// depends on the ordinal alone and is separate from the enable setting.
void TextBorderEffect::InitFromOption(const PluginOptions* option, const TimeKey& duration, int ordinal) {
    const auto* border = dynamic_cast<const PluginOptionsTitleBorder*>(option);
    SetEnabled(ordinal == 1);
    SetName("Border");
    ClearSettings();
    const std::string suffix = ChildSettingSuffix(ordinal);
    auto enable = std::make_shared<EffectSetting<bool>>(1, duration, border ? border->enable : false);
    enable->SetEffectEnableSetting(true);
    enable->SetVisible(true);
    AddNamedSetting(enable, kEnableId + suffix, GetTextPluginLabel("", "Enable"));
    const uint32_t color = border ? brevanti::ColorFromHexString(border->color.c_str()) : 0xFF000000;
    AddNamedSetting(std::make_shared<LinearDynamicSetting<ColorValue>>(1, duration, ToColorValue(color)),
                    kColorId + suffix, GetTextPluginLabel("", "Color"));
    AddNamedSetting(std::make_shared<LinearDynamicSetting<int>>(
                        1, duration, border ? border->size : 2, std::make_shared<int>(0),
                        std::make_shared<int>(100), std::make_shared<int>(1)),
                    kSizeId + suffix, GetTextPluginLabel("", "Size"));
    record.offsetX = border ? border->offx : 0.0f;
    record.offsetY = border ? border->offy : 0.0f;
}

void TextBorderEffect::UpdateAtTime(const TimeKey& time) {
    record.color = GetColorAt(time);
    record.size = GetSizeAt(time);
}

bool TextBorderEffect::IsActive() {
    return get_value<bool>(TimeKey(0.0), 0);
}
void TextBorderEffect::SetActive(bool flag, const TimeKey&) {
    set_value<bool>(flag, TimeKey(0.0), 0);
}

uint32_t TextBorderEffect::GetColorAt(const TimeKey& time) {
    if (SettingCount() < 2) {
        get_value<ColorValue>(time, 1);  // logs
        return 0xFF000000;
    }
    return ToArgb(get_value<ColorValue>(time, 1));
}

int TextBorderEffect::GetSizeAt(const TimeKey& time) {
    return get_value<int>(time, 2);
}

// Only the settings change here; the record, and with it the drawing, follows at the next
// UpdateAtTime.
void TextBorderEffect::ApplyPreset(const TextPresetBorderValues* preset, const TimeKey& time) {
    if (!preset) return;
    SetActive(preset->enabled, time);
    SetColorAndSizeAt(brevanti::ColorFromHexString(preset->color.c_str()), preset->size, time);
}

void TextBorderEffect::SetColorAndSizeAt(uint32_t color, int size, const TimeKey& time) {
    if (SettingCount() < 2) return;
    GetSettingAt(0)->ClearKeyframes();
    GetSettingAt(1)->ClearKeyframes();
    set_value<ColorValue>(ToColorValue(color), time, 1);
    set_value<int>(size, time, 2);
}

void TextBorderEffect::Draw(TextDrawContext& context) {
    if (!context.renderer || !context.canvas || record.size <= 0) return;
    TextCharRecord offset;
    offset.offsetX = record.offsetX;
    offset.offsetY = record.offsetY;
    // The local record is not read again, so the call matters for what it leaves in the renderer,
    // and it must come before ComposeGlyphTransform uses that.
    ApplyLayerOffset(offset, *context.renderer);
    QPainter& canvas = *context.canvas;
    const uint32_t borderAlpha = (record.color >> 24) & 0xFF;
    for (const auto& glyph : context.renderer->GlyphPaths()) {
        if (glyph.path.isEmpty()) continue;
        const uint32_t glyphAlpha = (glyph.color >> 24) & 0xFF;
        // The two opacities multiply: a border alpha of 200 on a glyph alpha of 128 gives 200 *
        // 128 / 255 = 100.
        const uint32_t alpha = borderAlpha * glyphAlpha / 255;
        const QColor color = ArgbColor((alpha << 24) | (record.color & 0x00FFFFFF));
        // Saving per glyph keeps the matrices from piling up, because setTransform combines with
        // what is there.
        canvas.save();
        canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
        canvas.setTransform(ComposeGlyphTransform(glyph.matrix, *context.renderer), true);
        // The stroke is centred on the outline: twice the size puts `size` pixels outside the edge,
        // and filling the glyph too keeps thin strokes from leaving holes inside.
        QPainterPath outline = glyph.path;
        QPainterPathStroker stroker;
        // A bold glyph already reaches half of boldExtra past its outline, so that is added to the
        // width: size 3 and boldExtra 2 give 8, which is 4 pixels beyond the outline and 3 beyond
        // the bold edge.
        stroker.setWidth(2.0 * record.size + glyph.boldExtra);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setCapStyle(Qt::RoundCap);
        // Uniting stroke and glyph into one path paints a translucent colour once, with no denser
        // band where they overlap.
        canvas.fillPath(stroker.createStroke(outline).united(outline), color);
        canvas.restore();
    }
}
