/*
 * Turns itemized runs into positioned glyphs with outlines. The constructor opens a face for each
 * distinct font in its runs; Shape then takes the runs in order, and ShapeRun shapes each with
 * harfbuzz and loads its outlines through FreeType. Runs of one font share a face and a harfbuzz
 * font, whose size is switched as the runs need it. Shape should get runs whose fonts the
 * constructor has seen, because a font without an entry is shaped with harfbuzz's empty font.
 */
#include "src/base/text/TextShaper.h"

#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

#include "src/base/text/FreeTypeLibrary.h"
#include "src/base/text/FreeTypeLoader.h"
#include "src/base/text/ICharFont.h"
#include "src/base/text/TextDirection.h"

namespace brevanti {

namespace {

// The face's own line metrics at the pixel size the shaper set: its design units scaled for an
// outline font (unrounded, so lines do not drift by a pixel per line), FreeType's size metrics
// for a bitmap one.
void TakeFaceMetrics(ShapedRun& run, FT_Face face, int size) {
    float ascent = 0, descent = 0, height = 0;
    if (FT_IS_SCALABLE(face) && face->units_per_EM > 0) {
        const float scale = static_cast<float>(size) / static_cast<float>(face->units_per_EM);
        ascent = static_cast<float>(face->ascender) * scale;
        // FreeType gives a descender below the baseline as negative. At size 100 with 1000 units
        // per em, values of 900, -200 and a height of 1200 give 90, 20 and a gap of 10.
        descent = -static_cast<float>(face->descender) * scale;
        height = static_cast<float>(face->height) * scale;
    } else if (face->size) {
        // FreeType's size metrics are in 64ths of a pixel, so 640 is 10.
        ascent = static_cast<float>(face->size->metrics.ascender) / 64.0f;
        descent = -static_cast<float>(face->size->metrics.descender) / 64.0f;
        height = static_cast<float>(face->size->metrics.height) / 64.0f;
    }
    if (!(ascent + descent > 0)) return;
    run.faceAscent = ascent;
    run.faceDescent = descent;
    run.faceLineGap = std::max(0.0f, height - ascent - descent);
}

}  // namespace

TextShaper::TextShaper(const std::vector<TextRun>& runs, int direction) : direction(direction) {
    FreeTypeLibrary& library = FreeTypeLibrary::Shared();
    for (const TextRun& run : runs) {
        // An entry is added even when the file fails to open, so the lookup finds it and the file
        // is not tried again.
        if (!run.font || FaceFor(run.font)) continue;
        ShaperFace entry;
        entry.font = run.font;
        entry.face = library.OpenFace(run.font->path, run.font->faceIndex);
        faces.push_back(entry);
    }
}

TextShaper::~TextShaper() {
    FreeTypeLibrary& library = FreeTypeLibrary::Shared();
    for (ShaperFace& entry : faces) {
        // The harfbuzz font uses the FreeType face without owning it, so it has to go first.
        if (entry.hbFont) hb_font_destroy(entry.hbFont);
        library.CloseFace(entry.face);
    }
}

// The pointer stays good after construction, as the list no longer grows.
ShaperFace* TextShaper::FaceFor(const ICharFont* font) {
    for (ShaperFace& entry : faces) {
        if (entry.font == font) return &entry;
    }
    return nullptr;
}

ShapedRuns TextShaper::Shape(const std::vector<TextRun>& runs) {
    ShapedRuns shaped;
    for (const TextRun& run : runs) {
        if (run.isBreak) {
            auto brk = std::make_unique<ShapedRun>();
            brk->isBreak = true;
            brk->startsLine = true;
            shaped.push_back(std::move(brk));
            continue;
        }
        if (auto result = ShapeRun(run)) shaped.push_back(std::move(result));
    }
    return shaped;
}

std::unique_ptr<ShapedRun> TextShaper::ShapeRun(const TextRun& run) {
    if (run.chars.empty()) return nullptr;
    int size = run.chars.front().styled.size;
    if (size <= 0) size = defaultSize;
    ShaperFace* entry = run.font ? FaceFor(run.font) : nullptr;
    // The harfbuzz font takes its scale from the face when it is created, so a new size needs a
    // new font. The stored size starts at -1, which makes the first run set it.
    if (entry && entry->face && entry->size != size) {
        SetFaceCharSize(entry->face, size);
        if (entry->hbFont) hb_font_destroy(entry->hbFont);
        entry->hbFont = hb_ft_font_create(entry->face, nullptr);
        entry->size = size;
    }
    // Without a face harfbuzz shapes with its empty font: one glyph per character, no advance.
    hb_font_t* font = entry && entry->hbFont ? entry->hbFont : hb_font_get_empty();

    hb_buffer_t* buffer = hb_buffer_create();
    std::vector<uint32_t> codes;
    codes.reserve(run.chars.size());
    for (const RunChar& c : run.chars) codes.push_back(c.styled.code);
    // Each code's cluster is its index in the run, which leads from glyph back to character below.
    hb_buffer_add_utf32(buffer, codes.data(), static_cast<int>(codes.size()), 0,
                        static_cast<int>(codes.size()));
    // Fills in script, language and direction from the text; the switch below then replaces the
    // direction.
    hb_buffer_guess_segment_properties(buffer);
    // Joiners are shaped (they decide the forms around them) but leave no glyph behind.
    hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
    // Recorded on the shaped run. Horizontal and sideways layouts replace it with the run's own
    // left-to-right or right-to-left code, by which TurnSideways picks the fragments to turn.
    int code = direction;
    switch (direction) {
        case DirectionT2B:
            hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
            break;
        case DirectionB2T:
            hb_buffer_set_direction(buffer, HB_DIRECTION_BTT);
            break;
        default: {
            // Horizontal runs, sideways ones included, read the way their embedding level says.
            const bool rightToLeft = run.level % 2 != 0;
            hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            code = rightToLeft ? DirectionR2L : DirectionL2R;
            break;
        }
    }
    hb_shape(font, buffer, nullptr, 0);

    auto shaped = std::make_unique<ShapedRun>();
    unsigned int count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    for (unsigned int i = 0; i < count; ++i) {
        // A ligature of characters 3 and 4 reports cluster 3 and so takes the index, colour and
        // styling of character 3. One character may also give several glyphs, which then share its
        // styling.
        const RunChar& source = run.chars[std::min<size_t>(infos[i].cluster, run.chars.size() - 1)];
        auto glyph = std::make_unique<GlyphItem>();
        glyph->textIndex = source.textIndex;
        glyph->color = source.styled.color;
        glyph->size = source.styled.size;
        glyph->lineSize = source.styled.lineSize;
        glyph->outline = source.styled.outline;
        glyph->underline = source.styled.underline;
        glyph->bold = source.styled.bold;
        glyph->italic = source.styled.italic;
        glyph->code = source.styled.code;
        glyph->cluster = infos[i].cluster;
        glyph->glyphId = infos[i].codepoint;
        glyph->advance = {positions[i].x_advance / 64.0f, positions[i].y_advance / 64.0f};
        glyph->offset = {positions[i].x_offset / 64.0f, positions[i].y_offset / 64.0f};
        shaped->glyphs.push_back(std::move(glyph));
    }
    hb_buffer_destroy(buffer);
    // Can happen when the run holds nothing but joiners, since those are removed; Shape then
    // leaves the run out.
    if (shaped->glyphs.empty()) return nullptr;
    shaped->font = run.font;
    shaped->startsLine = run.startsLine;
    shaped->direction = code;
    shaped->level = run.level;
    if (entry && entry->face) TakeFaceMetrics(*shaped, entry->face, size);

    // A space that forms a run by itself gets a nominal box 0.45 of the size wide, 22 pixels at
    // size 50, and returns before any outline is loaded.
    if (shaped->glyphs.size() == 1 && shaped->glyphs.front()->code == 32) {
        GlyphItem& space = *shaped->glyphs.front();
        space.extent = {std::floor(static_cast<float>(size) * 0.45f), 1.0f};
        space.bearing = {0, 0};
        return shaped;
    }
    if (!run.font) return shaped;
    FreeTypeLoader loader(entry ? entry->face : nullptr);
    for (auto& glyph : shaped->glyphs) {
        bool failed = false;
        glyph->commands = loader.get(glyph->glyphId, failed);
        // Extent and Bearing take no glyph and answer for the one last loaded, so they must follow
        // get.
        glyph->extent = loader.Extent();
        glyph->bearing = loader.Bearing();
    }
    return shaped;
}

std::unique_ptr<TextShaper> CreateTextShaper(const std::vector<TextRun>& runs, int direction) {
    return std::make_unique<TextShaper>(runs, direction);
}

ShapedRuns ShapeTextRuns(TextShaper& shaper, const std::vector<TextRun>& runs) {
    return shaper.Shape(runs);
}

}  // namespace brevanti
