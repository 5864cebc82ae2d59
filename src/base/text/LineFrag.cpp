/*
 * Measures fragments by running a pen over their glyphs, first with y up as the font metrics have
 * it, then flipping the boxes to y down in the fragment's frame. Placing a glyph also shifts its
 * outline commands in place, so a glyph fragment is to be measured once, after its glyphs are
 * complete.
 */
#include "src/base/text/LineFrag.h"

#include <algorithm>
#include <cmath>

#include "src/base/text/TextDirection.h"

namespace brevanti {

namespace {

// The glyph's box at the pen (y up) and its commands moved into box space (y down).
void PlaceAtPen(GlyphItem& glyph, PointF& pen) {
    // With y up, box.y is the lower edge: bearing 30 and extent 40 at pen height 0 give -10.
    glyph.box.x = pen.x + glyph.offset.x + glyph.bearing.x;
    glyph.box.y = pen.y + glyph.offset.y + glyph.bearing.y - glyph.extent.y;
    glyph.box.w = glyph.extent.x;
    glyph.box.h = glyph.extent.y;
    pen.x += glyph.advance.x;
    pen.y += glyph.advance.y;
    for (auto& command : glyph.commands) {
        command->Reframe(-glyph.bearing.x, glyph.extent.y - glyph.bearing.y, glyph.extent.y);
    }
}

}  // namespace

void LineFrag_L2R::Measure() {
    PointF pen;
    float minTop = 1e8f, maxBottom = -1e8f, maxRight = 0, maxAscent = 0, maxDescent = 0;
    for (auto& glyph : glyphs) {
        PlaceAtPen(*glyph, pen);
        minTop = std::min(minTop, glyph->box.y);
        maxBottom = std::max(maxBottom, glyph->box.y + glyph->box.h);
        maxRight = std::max(maxRight, glyph->box.x + glyph->box.w);
        maxAscent = std::max(maxAscent, glyph->bearing.y);
        maxDescent = std::max(maxDescent, glyph->extent.y - glyph->bearing.y);
    }
    width = maxRight;
    // The size of the start values keeps an empty fragment at height 0; otherwise 4 pixels are
    // added as margin.
    const float tallest = std::max(maxBottom - minTop, maxAscent);
    height = tallest > 0.0002f ? tallest + 4 : 0;
    ascent = maxAscent;
    descent = maxDescent;
    // Puts the highest top edge 2 pixels down. With ascent 30, a box from -10 to 30 gets y = 2,
    // and one from 0 to 20 gets y = 12.
    for (auto& glyph : glyphs) glyph->box.y = -(glyph->box.y + glyph->box.h) + ascent + 2;
}

void LineFrag_T2B::Measure() {
    PointF pen;
    float minLeft = 1e8f, maxRight = -1e8f, minTop = 0, leftExtent = 0, rightExtent = 0;
    for (auto& glyph : glyphs) {
        PlaceAtPen(*glyph, pen);
        minLeft = std::min(minLeft, glyph->box.x);
        maxRight = std::max(maxRight, glyph->box.x + glyph->box.w);
        minTop = std::min(minTop, glyph->box.y);
        leftExtent = std::max(leftExtent, std::fabs(minLeft));
        rightExtent = std::max(rightExtent, std::fabs(maxRight));
    }
    width = std::max(maxRight - minLeft, rightExtent);
    height = std::fabs(minTop) + 4;
    ascent = leftExtent + rightExtent;
    descent = 0;
    // The pen runs down the centre line (x = 0 before the shift below).
    crossBase = leftExtent + 2;
    inkLeft = -minLeft;
    inkRight = maxRight;
    // Ink from -20 to 20 has a left extent of 20, so it moves to 2 through 42, with the centre
    // line at 22.
    for (auto& glyph : glyphs) {
        glyph->box.x += leftExtent + 2;
        glyph->box.y = -(glyph->box.y + glyph->box.h);
    }
}

// The first glyph's size stands for the whole run: three glyphs of size 200 measure 270 by 90
// horizontally and 90 by 270 vertically. Without glyphs the measures keep their zeros.
void LineEmptyFragHolder::Measure() {
    if (glyphs.empty()) return;
    const float s = static_cast<float>(glyphs.front()->size) * 0.45f;
    const float n = static_cast<float>(glyphs.size());
    if (IsVerticalDirection(direction)) {
        width = s;
        height = n * s;
    } else {
        width = n * s;
        height = s;
    }
    ascent = s;
    descent = 0;
}

}  // namespace brevanti
