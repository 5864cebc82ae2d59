#pragma once
// A face read from a font file by FreeType and fontconfig: the facts the text engine needs
// (names, weight, slant, the characters it maps). The FreeType face is closed again at once;
// the layout opens the file again by path and face index when it needs glyphs.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/base/text/ICharFont.h"

namespace brevanti {

class FreeTypeLibrary;

using FontCallback = std::function<void(const ICharFont*)>;
using FontArray = std::vector<std::unique_ptr<ICharFont>>;

class CharFontFT : public ICharFont {
public:
    // A face for the open FreeType face (opened as number `openNumber` of `path`), or null for
    // one that is not scalable or carries colour glyphs.
    static std::unique_ptr<CharFontFT> FromFace(FT_Face face, int openNumber, const std::string& path);

    bool HasChar(uint32_t code) const override;
    int32_t GlyphCount() const override { return glyphCount; }

    // Sorted, disjoint (first, last) ranges of every mapped character code.
    std::vector<std::pair<uint32_t, uint32_t>> charRanges;
    int32_t glyphCount = 0;
};

// The usable faces directly in `folder` (not its subfolders; hidden entries skipped), each also
// handed to the callback. Every file is tried, whatever its name. A walk error propagates.
FontArray ScanFontFolder(const std::string& folder, const FontCallback& callback);
// Appends one face per usable face of the file; "font: Error opening font '%s'" for each face
// FreeType cannot open.
void OpenFontFile(FreeTypeLibrary& library, const std::string& path, const FontCallback& callback,
                  FontArray& output);
// The face's names per language from fontconfig; replaces `weight` by fontconfig's when it has one.
std::unique_ptr<FontNames> QueryFontNames(FT_Face face, const std::string& path, int openNumber,
                                          int32_t& weight);

}  // namespace brevanti
