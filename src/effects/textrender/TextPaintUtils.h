#pragma once
// The small drawing helpers the text layers share: round-joined pens, aspect fitting, gradient end
// points from an angle, stop comparison, image loading, setting-id suffixes and the layer matrix.

#include <memory>
#include <string>

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QTransform>

#include "src/model/effectmodel/Attribute/GradientStop.h"

class TextCanvasRenderer;
struct TextCharRecord;

// A text paint: the brush that fills and the pen that strokes (width 0 means no stroke), and the
// composition mode.
struct TextPaint {
    QBrush brush{Qt::black};
    QPen pen{Qt::NoPen};
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    // Fill the path, stroke it, or both.
    bool fill = true;
    bool stroke = false;
};

// Antialiased paint with round joins and caps, filling in opaque black.
TextPaint MakeRoundPaint();
// The colour as a QColor from 0xAARRGGBB.
QColor ArgbColor(uint32_t argb);
// The largest rectangle of the content's aspect centred in (0, 0, container); empty for a
// non-positive input.
QRectF FitRectToAspect(QSizeF container, QSizeF content);
// Fills the record's gradient colours, positions and end points from the stops across the
// rectangle, along the record's angle. Fewer than two stops or an empty rectangle leave the lists
// empty.
void UpdateGradientLine(TextCharRecord& record, const Gradient& stops, const QRectF& rect);
bool EqualGradientStops(const Gradient& a, const Gradient& b);
// The picture of a file, premultiplied; null when it cannot be read.
std::shared_ptr<const QImage> LoadImageFile(const std::string& path);
// "-idx" and the decimal index.
std::string ChildSettingSuffix(int index);
// outputMatrix x auxMatrix x layerMatrix x glyph matrix of the renderer, as a QTransform that maps
// reference-canvas points to output pixels.
QTransform ComposeGlyphTransform(const QTransform& glyphMatrix, const TextCanvasRenderer& renderer);
// Sets the renderer's layer matrix to place, rotate and scale the text about its centre after a
// translation by (offsetX, -offsetY).
void ApplyLayerOffset(const TextCharRecord& record, TextCanvasRenderer& renderer);
// The paint of a colour layer: round or miter joins, stroke-and-fill with the record's stroke
// width, a linear gradient through the record's end points with two or more colours, else the
// first colour, else opaque black.
TextPaint SetupTextPaint(const TextCharRecord& record, bool roundJoins);
TextPaint SetupTextPaintRound(const TextCharRecord& record);
// Draws a path with the paint on the painter.
void DrawPathWithPaint(QPainter& painter, const QPainterPath& path, const TextPaint& paint);
