/*
 * Turns the plain drawing state of a text layer into Qt brushes, pens and matrices.
 * UpdateGradientLine writes colours, positions and end points into a TextCharRecord, and
 * SetupTextPaint later reads them from there, so the line has to be updated before the paint is
 * built. DrawPathWithPaint then applies the finished TextPaint to a painter. On the matrix side,
 * ApplyLayerOffset stores the layer matrix in the renderer and ComposeGlyphTransform reads it
 * back, so the offset of a layer must be applied before its glyphs are composed.
 */
#include "src/effects/textrender/TextPaintUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QLinearGradient>

#include "src/effects/textrender/TextCanvasRenderer.h"
#include "src/effects/textrender/TextCharRecord.h"

namespace {

constexpr double kDegToRad = 0.017453292;

bool Near(double a, double b) {
    return std::fabs(a - b) <= 0.0002;
}

}  // namespace

// The pen has width 0 and stroke stays false, so the paint only fills until a caller sets both.
TextPaint MakeRoundPaint() {
    TextPaint paint;
    paint.pen = QPen(QBrush(Qt::black), 0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return paint;
}

QColor ArgbColor(uint32_t argb) {
    return QColor((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
}

// A wider content keeps the full width, any other the full height. A 100 x 100 content in a 200 x
// 100 container gets width 100 * 100 / 100 = 100 and lands at (50, 0, 100, 100).
QRectF FitRectToAspect(QSizeF container, QSizeF content) {
    const double a = container.width(), b = container.height();
    const double w = content.width(), h = content.height();
    if (a <= 0 || b <= 0 || w <= 0 || h <= 0) return QRectF(0, 0, 0, 0);
    const double containerAspect = a / b, contentAspect = w / h;
    if (containerAspect == contentAspect) return QRectF(0, 0, a, b);
    if (contentAspect > containerAspect) {
        const double height = a * h / w;
        return QRectF(0, (b - height) / 2, a, height);
    }
    const double width = b * w / h;
    return QRectF((a - width) / 2, 0, width, b);
}

void UpdateGradientLine(TextCharRecord& record, const Gradient& stops, const QRectF& rect) {
    // Clearing comes before the early return, so that a failed update leaves no old gradient
    // behind and SetupTextPaint falls through to its solid colours. The end points keep their old
    // values in that case.
    record.gradientColors.clear();
    record.gradientPositions.clear();
    if (stops.size() < 2 || rect.right() <= rect.left() || rect.bottom() <= rect.top()) return;
    for (const auto& stop : stops) {
        record.gradientColors.push_back(stop.color);
        record.gradientPositions.push_back(stop.position);
    }
    // Adding 100 full turns brings negative angles into 0 to 360: -90 becomes 35910, and the
    // remainder is 270.
    const double e = std::fmod(static_cast<double>(record.angle) + 36000.0, 360.0);
    const double W = rect.width(), H = rect.height();
    const double cx = rect.center().x(), cy = rect.center().y();
    const double p0 = stops.front().position, p1 = stops.back().position;
    if (Near(e, 0) || Near(e, 360)) {
        record.gradientStart = QPointF(rect.left() + W * p0, cy);
        record.gradientEnd = QPointF(rect.left() + W * p1, cy);
        return;
    }
    if (Near(e, 180)) {
        record.gradientStart = QPointF(rect.left() + W * p1, cy);
        record.gradientEnd = QPointF(rect.left() + W * p0, cy);
        return;
    }
    if (Near(e, 90)) {
        record.gradientStart = QPointF(cx, rect.top() + H * p0);
        record.gradientEnd = QPointF(cx, rect.top() + H * p1);
        return;
    }
    if (Near(e, 270)) {
        record.gradientStart = QPointF(cx, rect.top() + H * p1);
        record.gradientEnd = QPointF(cx, rect.top() + H * p0);
        return;
    }
    double a = W / 2, f = H / 2;
    // The angle of the rectangle's diagonal decides which side a ray from the centre hits. For 200
    // x 100 it is atan(50 / 100), about 26.6 degrees: up to there the ray leaves through the right
    // side, beyond it through the bottom.
    const double d = std::atan(std::fabs(f / a)) / kDegToRad;
    auto tanDeg = [](double degrees) { return std::fabs(std::tan(degrees * kDegToRad)); };
    if (e <= d) {
        f = tanDeg(e) * a;
    } else if (e > 360 - d) {
        f = -tanDeg(e) * a;
    } else if (e > d && e <= 180 - d) {
        // The ray meets a horizontal side, so f stays at half the height and a is derived. In a
        // 200 x 100 rectangle 45 degrees gives a = 50 and f = 50, and 135 degrees gives a = -50
        // and f = 50.
        a = tanDeg(std::fabs(90 - e)) * f;
        if (e >= 90) a = -a;
    } else if (e >= 180 - d && e < 180 + d) {
        f = tanDeg(std::fabs(180 - e)) * a;
        if (e >= 180) f = -f;
        a = -a;
    } else {
        a = tanDeg(std::fabs(270 - e)) * f;
        if (e < 270) a = -a;
        f = -f;
    }
    // The two ends mirror each other about the centre, so the signs of a and f alone set the
    // direction.
    record.gradientStart = QPointF(cx - a, cy - f);
    record.gradientEnd = QPointF(cx + a, cy + f);
}

// The order of the stops counts, and positions are compared exactly, without a tolerance.
bool EqualGradientStops(const Gradient& a, const Gradient& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].color != b[i].color || a[i].position != b[i].position) return false;
    return true;
}

std::shared_ptr<const QImage> LoadImageFile(const std::string& path) {
    if (path.empty()) return nullptr;
    QImage image(QString::fromStdString(path));
    if (image.isNull()) return nullptr;
    return std::make_shared<const QImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

std::string ChildSettingSuffix(int index) {
    static const char* const kFixed[] = {"-idx0", "-idx1", "-idx2", "-idx3", "-idx4", "-idx5"};
    if (index >= 0 && index <= 5) return kFixed[index];
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "-idx%d", index);
    return buffer;
}

// Qt multiplies row vectors, so the leftmost matrix acts first: glyph, layer, auxiliary, output.
QTransform ComposeGlyphTransform(const QTransform& glyphMatrix, const TextCanvasRenderer& renderer) {
    return glyphMatrix * renderer.layerMatrix * renderer.auxMatrix * renderer.outputMatrix;
}

// The translation comes first in the product, so the offset is scaled and rotated with the text:
// at scale 2 an offset of 10 moves the layer by 20.
void ApplyLayerOffset(const TextCharRecord& record, TextCanvasRenderer& renderer) {
    renderer.layerMatrix = QTransform::fromTranslate(record.offsetX, -record.offsetY) *
                           renderer.toOriginMatrix * renderer.scaleMatrix * renderer.rotateMatrix *
                           renderer.toPositionMatrix;
}

TextPaint SetupTextPaint(const TextCharRecord& record, bool roundJoins) {
    TextPaint paint;
    paint.mode = QPainter::CompositionMode_SourceOver;
    paint.fill = true;
    paint.stroke = record.strokeWidth > 0;
    QBrush brush;
    if (record.gradientColors.size() >= 2) {
        QLinearGradient gradient(record.gradientStart, record.gradientEnd);
        for (size_t i = 0; i < record.gradientColors.size(); ++i) {
            const double at = i < record.gradientPositions.size() ? record.gradientPositions[i] : 0.0;
            // Qt ignores stops outside 0 to 1, so positions are clamped to keep every colour in
            // the gradient.
            gradient.setColorAt(std::clamp(at, 0.0, 1.0), ArgbColor(record.gradientColors[i]));
        }
        gradient.setSpread(QGradient::PadSpread);
        brush = QBrush(gradient);
    } else if (!record.gradientColors.empty()) {
        brush = QBrush(ArgbColor(record.gradientColors.front()));
    } else if (record.stops.size() == 1) {
        // One stop is a solid fill of that stop's colour, not the shader's black.
        brush = QBrush(ArgbColor(record.stops.front().color));
    } else {
        brush = QBrush(ArgbColor(0xFF000000));
    }
    paint.brush = brush;
    // The pen takes the same brush as the fill, so a gradient runs on unbroken from the fill into
    // the outline.
    paint.pen = QPen(brush, record.strokeWidth, Qt::SolidLine, roundJoins ? Qt::RoundCap : Qt::SquareCap,
                     roundJoins ? Qt::RoundJoin : Qt::MiterJoin);
    return paint;
}

TextPaint SetupTextPaintRound(const TextCharRecord& record) {
    return SetupTextPaint(record, true);
}

void DrawPathWithPaint(QPainter& painter, const QPainterPath& path, const TextPaint& paint) {
    painter.setCompositionMode(paint.mode);
    // The stroke goes over the fill and covers the outline's inner half. Its width is tested as
    // well, because Qt draws a pen of width 0 as a one-pixel line.
    if (paint.fill) painter.fillPath(path, paint.brush);
    if (paint.stroke && paint.pen.widthF() > 0) painter.strokePath(path, paint.pen);
}
