#pragma once
// Draws a layout's glyph outlines with QPainter, where the renderer would put them.

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>

#include "src/base/text/TextLayoutBase.h"

namespace texttest {

// The glyph's outline as a path in its box space (origin at the box's top-left, y down).
inline QPainterPath GlyphPath(const brevanti::GlyphItem& glyph) {
    using brevanti::Command;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const auto& command : glyph.commands) {
        const auto* c = dynamic_cast<const brevanti::CmdWithPoints*>(command.get());
        if (!c) continue;
        const auto& p = c->points;
        switch (command->type) {
            case Command::MoveTo:
                path.closeSubpath();
                path.moveTo(p[0].x, p[0].y);
                break;
            case Command::LineTo:
                path.lineTo(p[0].x, p[0].y);
                break;
            case Command::ConicTo:
                path.quadTo(p[0].x, p[0].y, p[1].x, p[1].y);
                break;
            case Command::CubicTo:
                path.cubicTo(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
                break;
        }
    }
    path.closeSubpath();
    return path;
}

inline void DrawLayout(QPainter& painter, const brevanti::TextLayoutBase& layout, QPointF at,
                       const QColor& color = Qt::black) {
    for (const brevanti::GlyphItem* glyph : layout.Glyphs()) {
        painter.save();
        painter.translate(at.x() + glyph->position.x + glyph->box.x,
                          at.y() + glyph->position.y + glyph->box.y);
        painter.fillPath(GlyphPath(*glyph), color);
        painter.restore();
    }
}

}  // namespace texttest
