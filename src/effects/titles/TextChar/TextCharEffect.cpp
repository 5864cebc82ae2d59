/*
 * Paints the characters and underlines of a title, in their own colours or with a gradient laid
 * out line by line. Draw works from the record, which is filled in two ways: a layer with a
 * pattern setting refreshes it in UpdateAtTime, while the main layer has no settings and takes the
 * text's colours through ApplyTextColors. Either has to happen before Draw. Glyph outlines, line
 * boxes and underlines come from the renderer, and the gradient's position is rewritten in the
 * record for each line of text.
 */
#include "src/effects/titles/TextChar/TextCharEffect.h"

#include <QPainter>

#include "src/model/effectmodel/Attribute/TitleData.h"
#include "src/model/pluginoptions/PluginOptionsTitleColors.h"
#include "src/effects/titles/plugin/TextPluginServices.h"
#include "src/effects/textrender/TextCanvasRenderer.h"
#include "src/effects/textrender/TextPaintUtils.h"

TextCharEffect::TextCharEffect(std::shared_ptr<Resource> resource, Effect* parent)
    : TextChildEffect(std::move(resource), parent) {}
TextCharEffect::TextCharEffect(std::shared_ptr<Resource> resource, MediaAttribute* owner)
    : TextChildEffect(std::move(resource), owner) {}
TextCharEffect::~TextCharEffect() = default;

std::shared_ptr<Effect> TextCharEffect::Clone(Effect* parent) {
    std::shared_ptr<Effect> self = shared_from_this();
    auto copy = std::make_shared<TextCharEffect>(GetResource(), parent);
    copy->CopyFrom(self);
    return copy;
}

bool TextCharEffect::CopyFrom(const std::shared_ptr<Effect>& other) {
    if (!Effect::CopyFrom(other)) return false;
    // Stroke width and offset exist only in the record, not in a setting, so they have to be
    // copied with it.
    if (auto same = std::dynamic_pointer_cast<TextCharEffect>(other)) record = same->record;
    return true;
}

bool TextCharEffect::CopyValuesFrom(const std::shared_ptr<Effect>& other,
                                    const std::shared_ptr<BlockDuration>& otherDuration) {
    if (!Effect::CopyValuesFrom(other, otherDuration)) return false;
    if (auto same = std::dynamic_pointer_cast<TextCharEffect>(other)) record = same->record;
    return true;
}

void TextCharEffect::InitFromOption(const PluginOptions* option, const TimeKey& duration, int ordinal) {
    const auto* colors = dynamic_cast<const PluginOptionsTitleColors*>(option);
    const bool main = colors && colors->main;
    SetEnabled(main);
    SetName("Color");
    ClearSettings();
    // The main layer gets no settings, and UpdateAtTime recognises it by that. An option of
    // another type ends here too, but leaves the layer disabled.
    if (main || !colors) {
        record.usesTextColors = true;
        return;
    }
    brevanti::TextPresetAttris attris;
    attris.ctype = colors->ctype;
    attris.angle = colors->angle;
    attris.gradient = colors->gradient;
    attris.color = colors->color;
    attris.image = colors->image;
    const TitlePattern pattern = MakeTitlePattern(attris);
    auto setting = std::make_shared<EffectSetting<TitlePattern>>(1, duration, pattern);
    AddNamedSetting(setting, kColorId + ChildSettingSuffix(ordinal), GetTextPluginLabel("", "Color"));
    // Filling the record now makes it usable before the first UpdateAtTime, which later renews the
    // pattern but not the stroke width or the offset.
    ApplyPattern(pattern);
    record.usesTextColors = false;
    record.strokeWidth = colors->expand;
    record.offsetX = colors->offx;
    record.offsetY = colors->offy;
}

void TextCharEffect::UpdateAtTime(const TimeKey& time) {
    if (SettingCount() == 0) {
        record.usesTextColors = true;
        return;
    }
    record.usesTextColors = false;
    ApplyPattern(GetPatternAt(time));
}

void TextCharEffect::ApplyPattern(const TitlePattern& pattern) {
    record.colorKind = pattern.ctype;
    record.stops = pattern.gradient;
    record.angle = pattern.angle;
    // The image is read only for kind 2, and only when the path changed or no image is held, so a
    // failed load is tried again. Other kinds leave the last image in place.
    if (pattern.ctype == 2 && !(record.image && record.imagePath == pattern.image)) {
        record.imagePath = pattern.image;
        record.image = LoadImageFile(pattern.image);
    }
    record.usesTextColors = false;
}

void TextCharEffect::ApplyPreset(const brevanti::TextPresetAttris* attris) {
    if (!attris) return;
    record.colorKind = attris->ctype;
    record.stops = ParseGradient(attris->gradient);
    record.angle = attris->angle;
}

TitlePattern TextCharEffect::GetPatternAt(const TimeKey& time) {
    return get_value<TitlePattern>(time, 0);
}

void TextCharEffect::ApplyTextColors(const TitleData& data, const std::string& imagePath) {
    record.colorKind = data.ctype;
    record.stops = data.gradient;
    record.angle = data.angle;
    // The old path is needed for this comparison, so it is overwritten only afterwards. An empty
    // path loads nothing and keeps the image held so far.
    if (imagePath != record.imagePath && !imagePath.empty()) record.image = LoadImageFile(imagePath);
    record.imagePath = imagePath;
    record.usesTextColors = true;
}

void TextCharEffect::Draw(TextDrawContext& context) {
    if (!context.renderer || !context.canvas) return;
    // ApplyLayerOffset gets the renderer that the drawing below composes its transforms from, so
    // it goes first.
    ApplyLayerOffset(record, *context.renderer);
    if (record.colorKind == 0 && record.usesTextColors) {
        DrawOwnColours(context);
    } else if (record.colorKind == 1) {
        DrawGradient(context);
    }
}

namespace {

void DrawGlyph(QPainter& canvas, const GlyphPathRecord& glyph, const TextCanvasRenderer& renderer,
               const TextPaint& paint) {
    canvas.save();
    canvas.setTransform(ComposeGlyphTransform(glyph.matrix, renderer), true);
    DrawPathWithPaint(canvas, glyph.path, paint);
    canvas.restore();
}

}  // namespace

void TextCharEffect::DrawOwnColours(TextDrawContext& context) {
    QPainter& canvas = *context.canvas;
    const TextCanvasRenderer& renderer = *context.renderer;
    // Filled glyphs come first and outlined ones in a second pass, so outlines lie on top where
    // they overlap; underlines are drawn last.
    for (const auto& glyph : renderer.GlyphPaths()) {
        if (glyph.outline) continue;
        TextPaint paint = MakeRoundPaint();
        paint.brush = QBrush(ArgbColor(glyph.color));
        paint.pen.setBrush(paint.brush);
        paint.pen.setWidthF(glyph.boldExtra);
        // A Qt pen of width 0 still draws a one pixel line, so glyphs without extra weight must
        // have the stroke switched off.
        paint.stroke = glyph.boldExtra > 0;
        DrawGlyph(canvas, glyph, renderer, paint);
    }
    for (const auto& glyph : renderer.GlyphPaths()) {
        if (!glyph.outline) continue;
        TextPaint paint = MakeRoundPaint();
        paint.fill = false;
        paint.stroke = true;
        paint.pen.setBrush(QBrush(ArgbColor(glyph.color)));
        paint.pen.setWidthF(glyph.lineSize);
        DrawGlyph(canvas, glyph, renderer, paint);
    }
    canvas.save();
    canvas.setTransform(ComposeGlyphTransform(QTransform(), renderer), true);
    for (const auto& line : renderer.Underlines()) {
        for (const auto& segment : line.segments) {
            QPen pen(QBrush(ArgbColor(segment.color)), line.thickness, Qt::SolidLine, Qt::SquareCap,
                     Qt::MiterJoin);
            canvas.setPen(pen);
            canvas.drawLine(QPointF(segment.x1, segment.y1), QPointF(segment.x2, segment.y2));
        }
    }
    canvas.restore();
}

void TextCharEffect::DrawGradient(TextDrawContext& context) {
    QPainter& canvas = *context.canvas;
    const TextCanvasRenderer& renderer = *context.renderer;
    const auto& glyphs = renderer.GlyphPaths();
    const QRectF text = renderer.TextRect();
    size_t index = 0;
    const auto& boxes = renderer.LineBoxes();
    for (const auto& box : boxes) {
        const QRectF lineBox(box.rect.x + text.left(), box.rect.y + text.top(), box.rect.w, box.rect.h);
        UpdateGradientLine(record, record.stops, lineBox);
        // Lines take their glyphs in turn from one list, which must be in line order. With 10
        // glyphs and counts of 4 and 8, the lines get 0 to 3 and 4 to 9; the limits stop a count
        // that is too large or negative from leading outside the list.
        const size_t end = std::min(glyphs.size(), index + static_cast<size_t>(std::max(0, box.glyphCount)));
        for (size_t g = index; g < end; ++g) {
            if (glyphs[g].outline) continue;
            TextPaint paint = SetupTextPaintRound(record);
            // The pen is centred on the outline, so a stroke width of 3 plus a boldExtra of 1
            // grows the glyph by 2 pixels on each side.
            paint.pen.setWidthF(record.strokeWidth + glyphs[g].boldExtra);
            paint.stroke = paint.pen.widthF() > 0;
            DrawGlyph(canvas, glyphs[g], renderer, paint);
        }
        // Outlined glyphs are drawn only by the layer that uses the text's own colours.
        if (record.usesTextColors) {
            for (size_t g = index; g < end; ++g) {
                if (!glyphs[g].outline) continue;
                TextPaint paint = SetupTextPaintRound(record);
                paint.fill = false;
                paint.stroke = true;
                paint.pen.setWidthF(glyphs[g].lineSize);
                DrawGlyph(canvas, glyphs[g], renderer, paint);
            }
        }
        index = end;
    }
    canvas.save();
    canvas.setTransform(ComposeGlyphTransform(QTransform(), renderer), true);
    const auto& underlines = renderer.Underlines();
    // Underline k belongs to line box k, so empty ones are skipped without shifting the pairing,
    // and the loop ends with the shorter list.
    for (size_t k = 0; k < underlines.size() && k < boxes.size(); ++k) {
        if (underlines[k].segments.empty()) continue;
        const QRectF lineBox(boxes[k].rect.x + text.left(), boxes[k].rect.y + text.top(), boxes[k].rect.w,
                             boxes[k].rect.h);
        UpdateGradientLine(record, record.stops, lineBox);
        TextPaint paint = SetupTextPaint(record, false);
        for (const auto& segment : underlines[k].segments) {
            QPen pen(paint.brush, underlines[k].thickness, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
            // The brush carries the gradient, so of the segment's own colour only the alpha
            // counts: 128 gives an opacity of about 0.5.
            canvas.setOpacity(((segment.color >> 24) & 0xFF) / 255.0);
            canvas.setPen(pen);
            canvas.drawLine(QPointF(segment.x1, segment.y1), QPointF(segment.x2, segment.y2));
        }
        canvas.setOpacity(1.0);
    }
    canvas.restore();
}
