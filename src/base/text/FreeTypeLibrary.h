#pragma once
// Owns one FreeType library: FT_Init_FreeType when made, FT_Done_FreeType when released. FreeType
// wants face creation and destruction on one library serialised, so faces of a library that is
// shared between threads are opened and closed through OpenFace/CloseFace, which hold its mutex.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>
#include <string>

namespace brevanti {

class FreeTypeLibrary {
public:
    FreeTypeLibrary();
    ~FreeTypeLibrary();
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

    // The library the layout engine opens its faces with, created on first use, once.
    static FreeTypeLibrary& Shared();

    bool Ok() const { return library != nullptr; }
    FT_Library Get() const { return library; }

    // Face `index` of the file, or null when FreeType cannot open it (or the library failed).
    FT_Face OpenFace(const std::string& path, long index);
    void CloseFace(FT_Face face);

private:
    FT_Library library = nullptr;
    std::mutex faceMutex;
};

// FT_Set_Char_Size with the height size x 64 (truncated), the width the same, at 72 dpi: one
// point is one pixel.
FT_Error SetFaceCharSize(FT_Face face, double size);

}  // namespace brevanti
