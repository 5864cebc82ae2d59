/*
 * Turns a glyph's outline into drawing commands. FT_Outline_Decompose walks the contours and hands
 * each segment to a callback, which appends one command to the list passed as the user pointer.
 * Load errors, non-outline glyphs and failed walks share one exit that reports failure.
 */
#include "src/base/text/FreeTypeLoader.h"

#include FT_OUTLINE_H

#include "src/foundation/utils/Logging.h"

namespace brevanti {

namespace {

PointF ToPoint(const FT_Vector* v) {
    return {static_cast<float>(v->x * 0.015625), static_cast<float>(v->y * 0.015625)};
}

// A callback returns 0 to let the walk go on; any other value would abort it.
int OnMove(const FT_Vector* to, void* user) {
    static_cast<CommandList*>(user)->push_back(std::make_unique<CmdMoveTo>(ToPoint(to)));
    return 0;
}

int OnLine(const FT_Vector* to, void* user) {
    static_cast<CommandList*>(user)->push_back(std::make_unique<CmdLineTo>(ToPoint(to)));
    return 0;
}

int OnConic(const FT_Vector* control, const FT_Vector* to, void* user) {
    static_cast<CommandList*>(user)->push_back(std::make_unique<CmdConicTo>(ToPoint(control), ToPoint(to)));
    return 0;
}

int OnCubic(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
    static_cast<CommandList*>(user)->push_back(
        std::make_unique<CmdCubicTo>(ToPoint(control1), ToPoint(control2), ToPoint(to)));
    return 0;
}

}  // namespace

CommandList FreeTypeLoader::get(uint32_t glyphIndex, bool& failed) {
    failed = false;
    width = height = left = top = 0;
    CommandList commands;
    // A null face is turned into an error code, so it takes the same exit as a failed load.
    const FT_Error error =
        face ? FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_BITMAP) : FT_Err_Invalid_Face_Handle;
    if (error != 0) {
        LOG_INFO("FT_Load_Char(...) error 0x%x", static_cast<unsigned>(error));
    } else if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        LOG_INFO("FreeTypeLoader::getGlyph : not a vector font");
    } else {
        static const FT_Outline_Funcs funcs = {OnMove, OnLine, OnConic, OnCubic, 0, 0};
        if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &commands) == 0) {
            width = static_cast<float>(face->glyph->bitmap.width);
            height = static_cast<float>(face->glyph->bitmap.rows);
            left = static_cast<float>(face->glyph->bitmap_left);
            top = static_cast<float>(face->glyph->bitmap_top);
            return commands;
        }
        LOG_INFO("FreeTypeLoader::get : - outline decompose failed ...");
        // The walk may have appended segments before it failed; they must not precede the
        // bad-glyph marker.
        commands.clear();
    }
    commands.push_back(std::make_unique<CmdBadChar>());
    failed = true;
    return commands;
}

}  // namespace brevanti
