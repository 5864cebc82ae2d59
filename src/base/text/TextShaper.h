#pragma once
// Shapes runs with harfbuzz over FreeType faces and loads their outlines. It opens each distinct
// font once (on the process-wide FreeType library) and closes its faces when destroyed. One
// shaper belongs to one thread; several shapers may work at the same time.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <vector>

#include "src/base/text/ShapedRun.h"
#include "src/base/text/TextRun.h"

struct hb_font_t;

namespace brevanti {

class ICharFont;

struct ShaperFace {
    hb_font_t* hbFont = nullptr;
    FT_Face face = nullptr;  // null when the file could not be opened
    ICharFont* font = nullptr;
    int size = -1;
};

class TextShaper {
public:
    TextShaper(const std::vector<TextRun>& runs, int direction);
    ~TextShaper();
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;

    ShapedRuns Shape(const std::vector<TextRun>& runs);

    int defaultSize = 200;
    int direction = 0;

private:
    ShaperFace* FaceFor(const ICharFont* font);
    std::unique_ptr<ShapedRun> ShapeRun(const TextRun& run);

    std::vector<ShaperFace> faces;
};

std::unique_ptr<TextShaper> CreateTextShaper(const std::vector<TextRun>& runs, int direction);
ShapedRuns ShapeTextRuns(TextShaper& shaper, const std::vector<TextRun>& runs);

}  // namespace brevanti
