#pragma once
// One shaped glyph: its source character's style, harfbuzz metrics, its outline in pixels and,
// once laid out, its box and position. The rectangle in layout coordinates is
// (position.x + box.x, position.y + box.y, box.w, box.h).

#include <cmath>
#include <cstdint>

#include "src/base/text/Command.h"

namespace brevanti {

struct RectF {
    float x = 0, y = 0, w = 0, h = 0;
};

class GlyphItem {
public:
    bool HasOutline() const { return !commands.empty(); }
    // Fake-bold widening: ceil(size x 0.035) for a bold glyph with an outline.
    float BoldExtra() const {
        return bold && HasOutline() ? std::ceil(static_cast<float>(size) * 0.035f) : 0.0f;
    }

    // Restyling in place, used by the renderer.
    void setColor(uint32_t value) { color = value; }
    void setSize(int32_t value) { size = value; }
    void setLineSize(int32_t value) { lineSize = value; }
    void setOutline(bool value) { outline = value; }
    void setUnderline(bool value) { underline = value; }
    void setBold(bool value) { bold = value; }
    void setItalic(bool value) { italic = value; }

    int32_t textIndex = 0;
    uint32_t color = 0xFFFFFFFF;
    int32_t size = 200;
    int32_t lineSize = 5;
    bool outline = false;
    bool underline = false;
    bool bold = false;
    bool italic = false;
    uint32_t code = 0;
    uint32_t cluster = 0;
    uint32_t glyphId = 0;
    PointF advance;
    PointF offset;
    PointF bearing;
    PointF extent;
    CommandList commands;
    RectF box;
    PointF fragOrigin;
    PointF origin;
    PointF position;
};

}  // namespace brevanti
