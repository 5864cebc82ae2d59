/*
 * Turns styled text into geometry ready for drawing: glyph outlines, underline segments and
 * placement matrices. The setters store their input and raise a dirty flag where built paths go
 * stale; SetText patches the existing glyphs when only their style differs. UpdateTransforms
 * derives the text rectangle from the layout size and the position, and Update then rebuilds paths
 * and underlines if the flag is set. UpdateTransforms has to run before Update, because outlines
 * and underlines are offset by that rectangle.
 */
#include "src/effects/textrender/TextCanvasRenderer.h"

#include <cmath>

#include "src/base/text/Command.h"
#include "src/base/text/FontList.h"
#include "src/base/text/GlyphItem.h"
#include "src/base/text/TextLayout.h"

using brevanti::GlyphItem;

namespace {

constexpr float kDegToRad = 0.017453292f;

bool IsVerticalDirection(int direction) {
    return direction >= 3 && direction <= 5;
}

}  // namespace

TextCanvasRenderer::TextCanvasRenderer() = default;
TextCanvasRenderer::~TextCanvasRenderer() = default;

void TextCanvasRenderer::SetSizes(QSizeF reference, QSizeF target, QSizeF view) {
    // Qt compares these sizes approximately, so a rounding difference stores the new value without
    // forcing a rebuild.
    if (reference != referenceSize || target != targetSize || view != viewSize) dirty = true;
    referenceSize = reference;
    targetSize = target;
    viewSize = view;
}

void TextCanvasRenderer::SetPosition(float x, float y) {
    const QPointF value(x, y);
    // The position is baked into the path coordinates through the text rectangle, unlike rotation
    // and scale, which act through matrices alone.
    if (value != relativePosition) dirty = true;
    relativePosition = value;
}

// Compares the new text with the stored one character by character. A different length, direction,
// code, font or size makes a new layout; anything else is written into the existing glyphs.
// Recolouring one letter keeps the layout, adding a letter replaces it.
void TextCanvasRenderer::SetText(const brevanti::StyledText& newText, int direction, int alignment,
                                 int charSpacing, int lineSpacing) {
    bool structural = false, style = false, boldChanged = false, italicChanged = false,
         underlineChanged = false;
    const bool comparable = layout && direction == mDirection && newText.size() == text.size();
    if (comparable) {
        for (size_t i = 0; i < newText.size(); ++i) {
            const auto& a = newText[i];
            const auto& b = text[i];
            // The stored text has its null fonts replaced by the default one, so the incoming null
            // must be resolved the same way; otherwise unchanged text would look different on each
            // call.
            brevanti::ICharFont* fontA = a.font ? a.font : brevanti::FontList::Instance().DefaultFont();
            if (a.code != b.code || fontA != b.font || a.size != b.size) {
                structural = true;
                break;
            }
            if (a.color != b.color || a.outline != b.outline || a.lineSize != b.lineSize) style = true;
            if (a.bold != b.bold) boldChanged = true;
            if (a.italic != b.italic) italicChanged = true;
            if (a.underline != b.underline) underlineChanged = true;
        }
    }
    if (!comparable || structural) {
        // The cached geometry belongs to the old layout and goes with it. Empty text leaves no
        // layout, so IsEmpty returns true and the next call takes this branch again.
        layout.reset();
        text = newText;
        mDirection = direction;
        brevanti::ICharFont* fallback = brevanti::FontList::Instance().DefaultFont();
        for (auto& c : text)
            if (!c.font) c.font = fallback;
        glyphPaths.clear();
        underlines.clear();
        lineBoxes.clear();
        if (!text.empty()) {
            layout = brevanti::CreateTextLayout(text, direction, alignment, charSpacing, lineSpacing);
            ++layoutBuilds;
            dirty = true;
        }
        return;
    }
    for (size_t i = 0; i < newText.size(); ++i) {
        brevanti::ICharFont* font = text[i].font;
        text[i] = newText[i];
        // Keeps the resolved font, since the new character may carry null; the comparison above
        // has already shown that both mean the same font.
        text[i].font = font;
    }
    const bool anything = style || boldChanged || italicChanged || underlineChanged;
    if (anything) {
        const auto& glyphs = layout->Glyphs();
        for (size_t g = 0; g < glyphs.size(); ++g) {
            GlyphItem* glyph = glyphs[g];
            // A glyph whose index points outside the text has no character to take a style from.
            if (glyph->textIndex < 0 || static_cast<size_t>(glyph->textIndex) >= text.size()) continue;
            const auto& c = text[static_cast<size_t>(glyph->textIndex)];
            glyph->setColor(c.color);
            glyph->setOutline(c.outline);
            glyph->setLineSize(c.lineSize);
            glyph->setBold(c.bold);
            glyph->setItalic(c.italic);
            glyph->setUnderline(c.underline);
            // Records are in glyph order, so g addresses the same glyph in both lists. The list
            // can still be empty before the first Update, hence the check. Patching the record
            // here lets a colour change keep its path.
            if (g < glyphPaths.size()) {
                auto& record = glyphPaths[g];
                record.color = c.color;
                record.outline = c.outline;
                record.lineSize = c.lineSize;
                record.bold = c.bold;
                record.italic = c.italic;
                record.underline = c.underline;
                record.boldExtra = glyph->BoldExtra();
            }
        }
        if (boldChanged) {
            layout->Rearrange();
            dirty = true;
        }
        // The slant is part of the path itself, so the paths must be built again.
        if (italicChanged) dirty = true;
        if (underlineChanged) {
            layout->RefreshUnderlines();
            dirty = true;
        } else if (style && !dirty) {
            // Segments carry colours and are cut where the colour changes, so a new colour needs
            // new segments even though the paths stay. When the flag is set, Update rebuilds them
            // anyway.
            BuildUnderlines();
        }
    }
    // Also reached when no style differs, so a change of spacing or alignment alone is picked up
    // here.
    if (layout->SetArrangement(alignment, charSpacing, lineSpacing)) dirty = true;
}

void TextCanvasRenderer::UpdateTransforms() {
    QSizeF base;
    // When target and view are equal, the text is placed on the reference canvas and scaled to the
    // target: reference 1920 x 1080 and target 960 x 540 give a scale of 0.5, and the relative
    // position (0.5, 0.5) becomes (960, 540). Otherwise it is placed in view pixels at scale 1. An
    // empty reference gives scale 1 instead of a division by zero.
    if (targetSize == viewSize) {
        base = referenceSize;
        outputScale =
            QPointF(referenceSize.width() > 0 ? targetSize.width() / referenceSize.width() : 1.0,
                    referenceSize.height() > 0 ? targetSize.height() / referenceSize.height() : 1.0);
    } else {
        base = viewSize;
        outputScale = QPointF(1, 1);
    }
    position = QPointF(relativePosition.x() * base.width(), relativePosition.y() * base.height());
    const float w = layout ? layout->Size().x : 0.0f;
    const float h = layout ? layout->Size().y : 0.0f;
    // The position is the centre of the text: at (960, 540) a layout of 400 x 100 spans 760 to
    // 1160 across and 490 to 590 down. Without a layout the rectangle shrinks to that point.
    const double left = position.x() - w / 2.0;
    const double top = position.y() - h / 2.0;
    textRect = QRectF(QPointF(left, top), QPointF(left + w, top + h));
    // Rotation and scale work about the origin, so this moves the text's centre there first and
    // toPositionMatrix moves it back afterwards.
    toOriginMatrix = QTransform::fromTranslate(-position.x(), -position.y());
    const double radians = static_cast<double>(rotation * kDegToRad);
    const double c = std::cos(radians), s = std::sin(radians);
    // x' = x cos - y sin, y' = x sin + y cos (row-vector form).
    rotateMatrix = QTransform(c, s, -s, c, 0, 0);
    scaleMatrix = QTransform::fromScale(scale.x(), scale.y());
    toPositionMatrix = QTransform::fromTranslate(position.x(), position.y());
    // With row vectors the left factor applies first, so the offset is in scaled output units: x =
    // 100 at scale 0.5 and offset 10 ends at 40.
    outputMatrix = QTransform::fromScale(outputScale.x(), outputScale.y()) *
                   QTransform::fromTranslate(-offset.x(), -offset.y());
    // Any per-glyph matrix set earlier is lost here, so it has to be set again after this call.
    for (auto& record : glyphPaths) record.matrix = QTransform();
}

void TextCanvasRenderer::Update() {
    if (!dirty) return;
    BuildGlyphPaths();
    BuildUnderlines();
    dirty = false;
    // Stays raised until the reader clears it through SetPathsChanged; an Update with nothing to
    // do leaves it alone.
    pathsChanged = true;
}

void TextCanvasRenderer::BuildGlyphPaths() {
    glyphPaths.clear();
    lineBoxes.clear();
    if (!layout) return;
    const auto& glyphs = layout->Glyphs();
    glyphPaths.reserve(glyphs.size());
    const int direction = layout->Direction();
    // The tangent of 15 degrees, about 0.268: an italic glyph 100 high leans by 26.8.
    const float t = std::tan(0.2617994f);
    for (const GlyphItem* glyph : glyphs) {
        GlyphPathRecord record;
        record.rectX = glyph->position.x + glyph->box.x;
        record.rectY = glyph->position.y + glyph->box.y;
        record.rectW = glyph->box.w;
        record.rectH = glyph->box.h;
        // The outline gets the text rectangle's offset and so lies on the canvas, while rectX and
        // rectY stay relative to the layout.
        const double ox = record.rectX + textRect.left();
        const double oy = record.rectY + textRect.top();
        QPainterPath path;
        // Winding fill keeps overlapping contours solid where the default odd-even rule would cut
        // holes.
        path.setFillRule(Qt::WindingFill);
        for (const auto& command : glyph->commands) {
            const auto* c = dynamic_cast<const brevanti::CmdWithPoints*>(command.get());
            // Commands without points add nothing to the path; contours are closed at the next
            // MoveTo and after the loop.
            if (!c) continue;
            const auto& p = c->points;
            switch (command->type) {
                case brevanti::Command::MoveTo:
                    path.closeSubpath();
                    path.moveTo(ox + p[0].x, oy + p[0].y);
                    break;
                case brevanti::Command::LineTo:
                    path.lineTo(ox + p[0].x, oy + p[0].y);
                    break;
                case brevanti::Command::ConicTo:
                    path.quadTo(ox + p[0].x, oy + p[0].y, ox + p[1].x, oy + p[1].y);
                    break;
                case brevanti::Command::CubicTo:
                    path.cubicTo(ox + p[0].x, oy + p[0].y, ox + p[1].x, oy + p[1].y, ox + p[2].x,
                                 oy + p[2].y);
                    break;
                default:
                    break;
            }
        }
        if (!path.isEmpty()) path.closeSubpath();
        if (glyph->italic) {
            // Measured before the slant, because the shear is anchored to an edge of the upright
            // outline.
            const QRectF b = path.boundingRect();
            const float W = static_cast<float>(b.width()), H = static_cast<float>(b.height());
            // Horizontal text leans with its bottom edge fixed, so the top moves right and the
            // right bound grows by H * t. Direction 4 shears downwards with the left edge fixed,
            // so the bottom bound grows by W * t.
            if (direction != 4) {
                // x' = x - t (y - bottom)
                path = QTransform(1, 0, -t, 1, t * b.bottom(), 0).map(path);
                record.left = record.rectX;
                record.top = record.rectY;
                record.right = record.rectX + W + H * t;
                record.bottom = record.rectY + H;
            } else {
                // y' = y + t (x - left)
                path = QTransform(1, t, 0, 1, 0, -t * b.left()).map(path);
                record.left = static_cast<float>(b.left());
                record.top = record.rectY;
                record.right = static_cast<float>(b.right());
                record.bottom = record.rectY + H + W * t;
            }
        } else {
            record.left = record.rectX;
            record.top = record.rectY;
            record.right = record.rectX + record.rectW;
            record.bottom = record.rectY + record.rectH;
        }
        record.boldExtra = glyph->BoldExtra();
        if (glyph->bold) {
            // Bold changes the bounds only, not the path: a BoldExtra of 2 widens them by 3 on
            // each side.
            const float grow = record.boldExtra + 1;
            record.left -= grow;
            record.top -= grow;
            record.right += grow;
            record.bottom += grow;
        }
        record.path = path;
        record.color = glyph->color;
        record.outline = glyph->outline;
        record.bold = glyph->bold;
        record.italic = glyph->italic;
        record.underline = glyph->underline;
        record.lineSize = glyph->lineSize;
        // A glyph with an empty path still gets a record; SetText relies on records and layout
        // glyphs sharing the same index.
        glyphPaths.push_back(std::move(record));
    }
    lineBoxes = layout->LineBoxes();
}

// Each line box claims the next glyphCount glyphs. Within a line, a run of neighbouring underlined
// glyphs becomes one stroke, cut into segments where the colour changes. A line without underlines
// still adds an empty entry, so entries match the line boxes by index.
void TextCanvasRenderer::BuildUnderlines() {
    underlines.clear();
    if (!layout) return;
    if (lineBoxes.empty()) lineBoxes = layout->LineBoxes();
    const auto& glyphs = layout->Glyphs();
    const bool vertical = IsVerticalDirection(layout->Direction());
    const double left0 = textRect.left(), top0 = textRect.top();
    size_t start = 0;
    for (const auto& box : lineBoxes) {
        UnderlineLine line;
        line.thickness = box.underlineThickness;
        // A negative count is taken as zero, and a count beyond the glyph list stops at its end.
        const size_t end = std::min(glyphs.size(), start + static_cast<size_t>(std::max(0, box.glyphCount)));
        // A glyph without an outline breaks the run even when its underline flag is set.
        auto marked = [&](size_t i) { return glyphs[i]->HasOutline() && glyphs[i]->underline; };
        auto rectOf = [&](size_t i) {
            const GlyphItem* g = glyphs[i];
            return QRectF(g->position.x + g->box.x, g->position.y + g->box.y, g->box.w, g->box.h);
        };
        size_t i = start;
        while (i < end) {
            while (i < end && !marked(i)) ++i;
            if (i >= end) break;
            size_t last = i;
            while (last + 1 < end && marked(last + 1)) ++last;
            const float u = box.underlineThickness;
            if (!vertical) {
                // With the box bottom at 100 and a thickness of 4, 102.2 is rounded up to 103 and
                // y becomes 103.5 plus the text's top; the half centres the stroke on a pixel row
                // when that top is a whole number.
                const float y =
                    static_cast<float>(std::ceil(box.rect.y + box.rect.h + 0.55f * u) + 0.5 + top0);
                double from = left0 + rectOf(i).left();
                for (size_t k = i; k < last; ++k) {
                    if (glyphs[k]->color != glyphs[k + 1]->color) {
                        // The cut lies midway between the two glyphs, so the colours meet without
                        // a gap: a right edge at 40 and a next left edge at 44 give 42.
                        const double split = left0 + (rectOf(k).right() + rectOf(k + 1).left()) / 2.0;
                        line.segments.push_back(
                            {glyphs[k]->color, static_cast<float>(from), y, static_cast<float>(split), y});
                        from = split;
                    }
                }
                line.segments.push_back({glyphs[last]->color, static_cast<float>(from), y,
                                         static_cast<float>(left0 + rectOf(last).right()), y});
            } else {
                // In vertical text the stroke runs left of the column and is rounded away from it:
                // a box at 50 with thickness 4 gives 47.5 plus the text's left.
                const float x = static_cast<float>(std::floor(box.rect.x - 0.55f * u) + 0.5 + left0);
                double from = top0 + rectOf(i).top();
                for (size_t k = i; k < last; ++k) {
                    if (glyphs[k]->color != glyphs[k + 1]->color) {
                        const double split = top0 + (rectOf(k).top() + rectOf(k + 1).bottom()) / 2.0;
                        line.segments.push_back(
                            {glyphs[k]->color, x, static_cast<float>(from), x, static_cast<float>(split)});
                        from = split;
                    }
                }
                line.segments.push_back({glyphs[last]->color, x, static_cast<float>(from), x,
                                         static_cast<float>(top0 + rectOf(last).bottom())});
            }
            i = last + 1;
        }
        underlines.push_back(std::move(line));
        // The next line box continues with the glyph after this line's last one, so the boxes must
        // be in glyph order.
        start = end;
    }
}
