#pragma once
// Loads glyphs of one borrowed FreeType face (its character size already set) and decomposes
// their outlines into commands. A glyph that cannot be loaded as an outline becomes a single
// CmdBadChar with a zero box; nothing throws.

#include <ft2build.h>
#include FT_FREETYPE_H

#include "src/base/text/Command.h"

namespace brevanti {

class FreeTypeLoader {
public:
    explicit FreeTypeLoader(FT_Face face) : face(face) {}

    CommandList get(uint32_t glyphIndex, bool& failed);

    // The last glyph's pixel box: (width, height) and (left, top).
    PointF Extent() const { return {width, height}; }
    PointF Bearing() const { return {left, top}; }

private:
    float width = 0, height = 0, left = 0, top = 0;
    FT_Face face;
};

}  // namespace brevanti
