/*
 * Owns a FreeType library handle and opens and closes faces on it. When initialisation fails the
 * handle is null and OpenFace returns null.
 */
#include "src/base/text/FreeTypeLibrary.h"

#include "src/foundation/utils/Logging.h"

namespace brevanti {

FreeTypeLibrary::FreeTypeLibrary() {
    if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        LOG_INFO("ERROR::FREETYPE: Could not init FreeType Library");
    }
}

FreeTypeLibrary::~FreeTypeLibrary() {
    if (library) FT_Done_FreeType(library);
}

FreeTypeLibrary& FreeTypeLibrary::Shared() {
    static FreeTypeLibrary shared;
    return shared;
}

FT_Face FreeTypeLibrary::OpenFace(const std::string& path, long index) {
    if (!library) return nullptr;
    // FreeType requires faces of one library to be created and destroyed one at a time, so
    // CloseFace takes the same mutex.
    std::lock_guard<std::mutex> guard(faceMutex);
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), index, &face) != 0) return nullptr;
    return face;
}

void FreeTypeLibrary::CloseFace(FT_Face face) {
    if (!face) return;
    std::lock_guard<std::mutex> guard(faceMutex);
    FT_Done_Face(face);
}

FT_Error SetFaceCharSize(FT_Face face, double size) {
    // FreeType counts in 64ths of a point: 12.5 becomes 800. At 72 dpi a point is one pixel.
    return FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72);
}

}  // namespace brevanti
