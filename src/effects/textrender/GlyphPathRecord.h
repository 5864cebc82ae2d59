#pragma once
// One glyph as the canvas renderer places it: its outline path on the reference canvas, its style
// and its rectangle and bounds in layout coordinates.

#include <cstdint>

#include <QPainterPath>
#include <QRectF>
#include <QTransform>

struct GlyphPathRecord {
    QPainterPath path;
    uint32_t color = 0xFFFFFFFF;
    // Per-glyph matrix, identity when built or reset.
    QTransform matrix;
    // x, y, w, h in layout coordinates.
    float rectX = 0, rectY = 0, rectW = 0, rectH = 0;
    // left, top, right, bottom.
    float left = 0, top = 0, right = 0, bottom = 0;
    bool outline = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int lineSize = 0;
    float boldExtra = 0;
};
