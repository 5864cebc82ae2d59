// The painter's 2-D vector and text drawing on the canvas layer, call by call over its frame buffer.
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "src/platform/canvas/CanvasFont.h"
#include "src/platform/canvas/VectorCanvas.h"
#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/SkiaInfo.h"
#include "src/foundation/utils/Logging.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The negated comparison also rejects NaN, for which every comparison is false. Values above 1
// pass here and are clamped in Channel.
bool Usable(const ColorRGBA& c) {
    for (float v : {c.r, c.g, c.b, c.a}) {
        if (!(v >= 0.0f)) return false;
    }
    return true;
}

// Truncates rather than rounds, then clamps: 0.5 gives 127.5 and so 127, while 1.2 gives 306 and
// so 255.
int Channel(float v) {
    const int i = static_cast<int>(v * 255.0f);
    return i < 0 ? 0 : (i > 255 ? 255 : i);
}

QColor ToQColor(const ColorRGBA& c) {
    return QColor(Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a));
}

// The first colour of a call: opaque white stands in for a colour with a negative or NaN component.
QColor FirstColour(const ColorRGBA& c) {
    return Usable(c) ? ToQColor(c) : QColor(255, 255, 255, 255);
}

double D(const ValueKey& v) {
    return static_cast<double>(v);
}

QPointF Pt(const PairF& p) {
    return QPointF(D(p.x), D(p.y));
}

// Rotation of the canvas by an angle in radians about a centre.
QTransform RotationAbout(const QPointF& centre, double radians) {
    // Each QTransform call acts before the ones already made, so a point is first moved by minus
    // the centre, then turned, then moved back. The centre itself stays where it is. An angle of
    // pi / 2 reaches rotate as 90 degrees.
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(radians * 180.0 / kPi);
    t.translate(-centre.x(), -centre.y());
    return t;
}

// A Bezier curve stays inside the hull of its control points, so their rectangle covers it without
// computing the exact extent. The margin is half the pen plus one: a width of 4 grows each side by
// 3, and a width of 0 counts as 1 and grows it by 1.5.
QRectF StrokeBounds(const QPainterPath& path, const QTransform& t, double width) {
    const double grow = std::max(1.0, width) / 2.0 + 1.0;
    return t.map(path).controlPointRect().adjusted(-grow, -grow, grow, grow);
}

// The scope of one drawing call: no sampler objects bound, and blending off on the way out.
class SkiaDrawScope {
public:
    // A sampler object bound to a unit overrides the filter and wrap settings of the texture
    // there, so units 0 to 15 are cleared before the canvas draws.
    SkiaDrawScope() {
        for (GLuint unit = 0; unit < 16; ++unit) glBindSampler(unit, 0);
    }
    ~SkiaDrawScope() { glDisable(GL_BLEND); }
    SkiaDrawScope(const SkiaDrawScope&) = delete;
    SkiaDrawScope& operator=(const SkiaDrawScope&) = delete;
};

}  // namespace

// Has to succeed before the drawing calls, which return false while no surface is set. A null
// target means the painter's own frame buffer. The canvas is created on first use and kept for
// later frames.
bool GLPainter::SkiaBeginFrame(FrameBufferObject* target) {
    FrameBufferObject* fbo = target ? target : mFrameBuffer.get();
    if (!fbo) return false;
    SkiaInfo& info = *mSkiaInfo;
    const int w = fbo->GetWidth();
    const int h = fbo->GetHeight();
    const int name = static_cast<int>(fbo->GetFramebuffer());
    Texture2D* texture = fbo->GetAttachment();
    if (!info.context) info.context = std::make_shared<VectorCanvas>();
    // The surface is reused only if all four facts match. The attachment is compared as well as
    // the GL name, since a frame buffer can keep its name and size while its texture is exchanged.
    if (info.surface && info.width == w && info.height == h && info.framebuffer == name &&
        info.texture == texture) {
        return true;
    }
    // Cleared before Begin, so that a failed Begin leaves SkiaDraw refusing calls instead of
    // working with the previous target's data.
    info.surface = false;
    if (!info.context->Begin(static_cast<unsigned>(name), w, h)) return false;
    info.width = w;
    info.height = h;
    info.framebuffer = name;
    info.texture = texture;
    info.surface = true;
    return true;
}

void GLPainter::SkiaEndFrame() {
    SkiaInfo& info = *mSkiaInfo;
    info.surface = false;
    if (info.context) info.context->End();
}

// The way to the canvas for all shapes and text here. The callers' lambdas capture their locals by
// reference, so paint may not be kept for use after this returns. The scope object lives until
// Draw has finished, also when paint throws.
bool GLPainter::SkiaDraw(const QRectF& bounds, const std::function<void(QPainter&)>& paint) {
    SkiaInfo& info = *mSkiaInfo;
    if (!info.surface || !info.context) return false;
    SkiaDrawScope scope;
    return info.context->Draw(bounds, paint);
}

// A usable second colour turns the plain line into a two-coloured dashed one; a negative component
// in it asks for the plain line. capStyle and joinStyle carry the values of the Qt enums as ints.
bool GLPainter::SkiaStrokePath(const QPainterPath& path, const QTransform& transform, double width,
                               bool antialias, const ColorRGBA& colour, const ColorRGBA& second, int capStyle,
                               int joinStyle) {
    const auto cap = static_cast<Qt::PenCapStyle>(capStyle);
    const auto join = static_cast<Qt::PenJoinStyle>(joinStyle);
    const bool dashed = Usable(second);
    return SkiaDraw(StrokeBounds(path, transform, width), [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, antialias);
        p.setTransform(transform);
        p.setBrush(Qt::NoBrush);
        QPen pen(FirstColour(colour), width, Qt::SolidLine, cap, join);
        if (!dashed) {
            p.strokePath(path, pen);
            return;
        }
        // Qt measures dashes in pen widths; the gaps of the first pass are filled by the second.
        const double unit = std::max(1.0, width);
        pen.setDashPattern({10.0 / unit, 5.0 / unit});
        pen.setDashOffset(0.0);
        p.strokePath(path, pen);
        pen.setColor(ToQColor(second));
        // Starts the second pass 7.5 units into the 15-unit pattern. With flat caps its dashes
        // cover 0 to 2.5 and 7.5 to 15 of each period, so the first colour stays visible from 2.5
        // to 7.5.
        pen.setDashOffset(7.5 / unit);
        p.strokePath(path, pen);
    });
}

// The outline is painted after the fill so that it lies on top, and is left out if the stroke
// colour has a negative or NaN component. Its pen width of 0 is Qt's cosmetic pen: one pixel wide
// whatever the transform.
bool GLPainter::SkiaFillShape(const QPainterPath& path, const QTransform& transform, bool antialias,
                              const ColorRGBA& fill, const ColorRGBA& stroke) {
    return SkiaDraw(StrokeBounds(path, transform, 1.0), [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, antialias);
        p.setTransform(transform);
        p.fillPath(path, FirstColour(fill));
        if (Usable(stroke)) p.strokePath(path, QPen(ToQColor(stroke), 0));
    });
}

bool GLPainter::SkiaRenderCircle(PairF centre, ValueKey radius, ColorRGBA fill, ColorRGBA stroke) {
    QPainterPath path;
    path.addEllipse(Pt(centre), D(radius), D(radius));
    return SkiaFillShape(path, QTransform(), true, fill, stroke);
}

bool GLPainter::SkiaRenderPolygon(const std::vector<PairF>& points, ColorRGBA fill, ColorRGBA stroke) {
    // Fewer than three points enclose no area. The surface is tested here too, before the path is
    // built.
    if (!mSkiaInfo->surface || points.size() < 3) return false;
    QPainterPath path(Pt(points.front()));
    for (size_t i = 1; i < points.size(); ++i) path.lineTo(Pt(points[i]));
    // Filling closes a path by itself, but stroking does not: without this line the outline would
    // lack its last edge. A list that already ends on its first point gets no extra segment.
    if (!(points.back().x == points.front().x) || !(points.back().y == points.front().y))
        path.lineTo(Pt(points.front()));
    return SkiaFillShape(path, QTransform(), true, fill, stroke);
}

bool GLPainter::SkiaRenderRoundRect(ValueKey x, ValueKey y, ValueKey width, ValueKey height, ColorRGBA fill,
                                    ColorRGBA stroke) {
    QPainterPath path;
    const QRectF r(D(x), D(y), D(width), D(height));
    // Radii of half the width and half the height make the corners meet, so the shape is the
    // ellipse inscribed in the rectangle: 100 by 40 gives radii of 50 and 20.
    path.addRoundedRect(r, r.width() / 2.0, r.height() / 2.0);
    return SkiaFillShape(path, QTransform(), true, fill, stroke);
}

bool GLPainter::SkiaRenderRect(ValueKey x, ValueKey y, ValueKey width, ValueKey height, ValueKey angle,
                               ColorRGBA fill, ColorRGBA stroke) {
    QPainterPath path;
    const QRectF r(D(x), D(y), D(width), D(height));
    path.addRect(r);
    // Only a turned rectangle is antialiased; one along the axes keeps hard edges.
    const bool turned = D(angle) != 0.0;
    return SkiaFillShape(path, turned ? RotationAbout(r.center(), D(angle)) : QTransform(), turned, fill,
                         stroke);
}

// The number of points picks the curve: two make a line, three a quadratic and four a cubic. Each
// segment starts with its own moveTo, so neighbouring segments are not joined and a dash pattern
// starts anew at each of them.
bool GLPainter::SkiaRenderBezier(const std::vector<std::vector<PairF>>& segments, ColorRGBA colour,
                                 ColorRGBA second) {
    if (!mSkiaInfo->surface) return false;
    QPainterPath path;
    for (const auto& s : segments) {
        CHECK_FATAL(s.size() >= 2 && s.size() <= 4, "SkiaRenderBezier: Wrong bezier points count.");
        path.moveTo(Pt(s[0]));
        if (s.size() == 2) path.lineTo(Pt(s[1]));
        if (s.size() == 3) path.quadTo(Pt(s[1]), Pt(s[2]));
        if (s.size() == 4) path.cubicTo(Pt(s[1]), Pt(s[2]), Pt(s[3]));
    }
    return SkiaStrokePath(path, QTransform(), 1.0, true, colour, second, Qt::FlatCap, Qt::MiterJoin);
}

bool GLPainter::SkiaRenderCircleStroke(PairF centre, ValueKey radius, ColorRGBA colour, ColorRGBA second) {
    QPainterPath path;
    path.addEllipse(Pt(centre), D(radius), D(radius));
    return SkiaStrokePath(path, QTransform(), 1.0, true, colour, second, Qt::FlatCap, Qt::MiterJoin);
}

bool GLPainter::SkiaRenderLine(PairF from, PairF to, ValueKey width, ColorRGBA colour, ColorRGBA second) {
    QPainterPath path(Pt(from));
    path.lineTo(Pt(to));
    // Antialiasing is used only if both coordinates differ; horizontal and vertical lines are
    // drawn without it.
    const bool slanted = !(from.x == to.x) && !(from.y == to.y);
    return SkiaStrokePath(path, QTransform(), D(width), slanted, colour, second, Qt::RoundCap, Qt::RoundJoin);
}

bool GLPainter::SkiaRenderPolylines(const std::vector<std::vector<PairF>>& lines, ValueKey width,
                                    ColorRGBA colour, ColorRGBA second) {
    QPainterPath path;
    for (const auto& line : lines) {
        // Skipped because line[0] is read next. Each remaining line becomes a subpath of one
        // common path, so all are stroked in a single canvas call.
        if (line.empty()) continue;
        path.moveTo(Pt(line[0]));
        for (size_t i = 1; i < line.size(); ++i) path.lineTo(Pt(line[i]));
    }
    return SkiaStrokePath(path, QTransform(), D(width), true, colour, second, Qt::FlatCap, Qt::MiterJoin);
}

// Draws one connected line with round caps and joins, where SkiaRenderPolylines takes several
// lines with flat caps and mitred joins. An empty list leaves an empty path.
bool GLPainter::SkiaRenderPathStroke(const std::vector<PairF>& points, ValueKey width, ColorRGBA colour,
                                     ColorRGBA second) {
    QPainterPath path;
    if (!points.empty()) path.moveTo(Pt(points[0]));
    for (size_t i = 1; i < points.size(); ++i) path.lineTo(Pt(points[i]));
    return SkiaStrokePath(path, QTransform(), D(width), true, colour, second, Qt::RoundCap, Qt::RoundJoin);
}

bool GLPainter::SkiaRenderOval(ValueKey x, ValueKey y, ValueKey width, ValueKey height, ValueKey angle,
                               ColorRGBA colour, ColorRGBA second) {
    QPainterPath path;
    const QRectF r(D(x), D(y), D(width), D(height));
    path.addEllipse(r);
    return SkiaStrokePath(path, RotationAbout(r.center(), D(angle)), 1.0, true, colour, second, Qt::FlatCap,
                          Qt::MiterJoin);
}

bool GLPainter::SkiaRenderRectStroke(ValueKey x, ValueKey y, ValueKey width, ValueKey height, ValueKey angle,
                                     ColorRGBA colour, ColorRGBA second) {
    // The stroke of a rectangle at the left border would fall half outside: it moves in by one.
    const double left = D(x) == 0.0 ? 1.0 : D(x);
    QPainterPath path;
    // The size shrinks by one so that the stroke stays within the far edges: x 0, y 10 and 100 by
    // 50 become x 1, y 10 and 99 by 49, with the right edge at 100 and the bottom at 59.
    const QRectF r(left, D(y), D(width) - 1.0, D(height) - 1.0);
    path.addRect(r);
    const bool turned = D(angle) != 0.0;
    return SkiaStrokePath(path, turned ? RotationAbout(r.center(), D(angle)) : QTransform(), 1.0, turned,
                          colour, second, Qt::FlatCap, Qt::MiterJoin);
}

namespace {

// The text's first 100 characters, as far as the glyph measures go.
QString MeasuredPart(const std::string& text) {
    // The cut is made after decoding, so it counts UTF-16 units and not the bytes of the input.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).left(100);
}

}  // namespace

// The position is the start of the baseline, moved left by the whole advance for align 2 and by
// half of it for align 4; other values leave it. With x 200 and an advance of 80 the text starts
// at 120 or 160. A null typeface is replaced by the default in the caller's pointer.
bool GLPainter::SkiaRenderText(const std::string& text, ValueKey size, ColorRGBA colour, PairF position,
                               int align, bool outline, std::shared_ptr<CanvasFont>& typeface) {
    if (!mSkiaInfo->surface) return false;
    if (!typeface) typeface = CanvasFont::Default();
    const double px = std::max(0.0, D(size));
    const QFont font = typeface->ToQFont(px);
    const QFontMetricsF metrics(font);
    const double advance = px < 1.0 ? 0.0 : metrics.horizontalAdvance(MeasuredPart(text));
    double x = D(position.x);
    if (align == 2) x -= advance;
    if (align == 4) x -= advance / 2.0;
    const double y = D(position.y);
    // Text below one pixel counts as drawn: the result is true although nothing reaches the
    // canvas.
    if (px < 1.0) return true;
    const QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The metrics give a rectangle relative to the baseline start, hence the shift to x and y. The
    // margin of 2 leaves room for the outline and for smoothed edges.
    const QRectF bounds = metrics.boundingRect(all).translated(x, y).adjusted(-2, -2, 2, 2);
    const bool drawOutline = outline && D(size) > 12.0;
    return SkiaDraw(bounds, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        QPainterPath path;
        path.addText(QPointF(x, y), font, all);
        const QColor fill = FirstColour(colour);
        p.fillPath(path, fill);
        // The outline takes over the fill's alpha, so translucent text does not get an opaque
        // black edge.
        if (drawOutline) p.strokePath(path, QPen(QColor(0, 0, 0, fill.alpha()), 1.0));
    });
}

// Returns the height of the tight box around the whole text, cut to an int. Unlike SkiaTextAdvance
// it takes the typeface by const reference and does not store the default in it.
int GLPainter::SkiaMeasureText(const std::string& text, ValueKey size,
                               const std::shared_ptr<CanvasFont>& typeface) {
    const auto face = typeface ? typeface : CanvasFont::Default();
    if (D(size) < 1.0) return 0;
    const QFontMetricsF metrics(face->ToQFont(D(size)));
    return static_cast<int>(metrics.tightBoundingRect(QString::fromUtf8(text.data(), text.size())).height());
}

int GLPainter::SkiaTextAdvance(const std::string& text, ValueKey size,
                               std::shared_ptr<CanvasFont>& typeface) {
    if (!typeface) typeface = CanvasFont::Default();
    if (D(size) < 1.0) return 0;
    const QFontMetricsF metrics(typeface->ToQFont(D(size)));
    return static_cast<int>(metrics.horizontalAdvance(MeasuredPart(text)));
}

// Relies on the advance growing with the size. lo stays a size that fits and hi one taken not to.
// If sizes up to 20 fit, the probes are 150, 75, 37, 18, 27, 22, 20 and 21, and the result is 20.
// The upper limit of 300 is never probed, so an empty text gives 299.
int GLPainter::SkiaFitTextSize(const std::string& text, int maxWidth) {
    if (maxWidth < 0) {
        LOG_WARN("[GLPainter]SkiaFitTextSize: negative width %d", maxWidth);
        return 0;
    }
    // Bisection over whole sizes; the answer is the largest probe that fitted.
    int lo = 0, hi = 300, best = 0;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        auto face = CanvasFont::FromFamily("Tahoma");
        if (SkiaTextAdvance(text, ValueKey(mid), face) > maxWidth) {
            hi = mid;
        } else {
            lo = mid;
            best = mid;
        }
    }
    return best;
}
