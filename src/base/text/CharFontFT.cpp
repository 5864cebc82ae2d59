/*
 * Turns font files into face records that no longer depend on an open FreeType face.
 * ScanFontFolder walks a folder and passes each path to OpenFontFile, which opens the faces in
 * turn and has FromFace copy out what is kept. FromFace reads weight, slant and character map from
 * FreeType, then calls QueryFontNames for fontconfig's names and its view of the weight. Each
 * FreeType face is closed before its record reaches the callback and the output.
 */
#include "src/base/text/CharFontFT.h"

// fcfreetype.h needs fontconfig.h first.
#include <fontconfig/fontconfig.h>

#include <fontconfig/fcfreetype.h>
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>

#include "src/base/text/FreeTypeLibrary.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/Logging.h"

namespace brevanti {

namespace {

// Asks for value 0, 1, 2 and so on until fontconfig no longer reports a match, so an absent object
// gives an empty list. The strings belong to the pattern and are copied here because
// QueryFontNames destroys it.
std::vector<std::string> PatternStrings(FcPattern* pattern, const char* object) {
    std::vector<std::string> values;
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
        values.emplace_back(reinterpret_cast<const char*>(value));
    }
    return values;
}

// Pairs names with their languages index by index; lists of unequal length give no pairs.
NamePairs PairNames(std::vector<std::string> names, std::vector<std::string> languages,
                    const std::string& englishName) {
    // The English name is added to both lists, before their sizes are compared. Two empty lists
    // and the name "Foo" thus give the one pair (Foo, en), while one name without a language
    // becomes two names against one language and gives no pairs.
    if (!englishName.empty() && std::find(languages.begin(), languages.end(), "en") == languages.end()) {
        names.push_back(englishName);
        languages.emplace_back("en");
    }
    NamePairs pairs;
    if (names.size() != languages.size()) return pairs;
    for (size_t i = 0; i < names.size(); ++i) pairs.emplace_back(names[i], languages[i]);
    return pairs;
}

}  // namespace

bool CharFontFT::HasChar(uint32_t code) const {
    for (const auto& range : charRanges) {
        if (range.first <= code && code <= range.second) return true;
    }
    return false;
}

std::unique_ptr<CharFontFT> CharFontFT::FromFace(FT_Face face, int openNumber, const std::string& path) {
    if (!FT_IS_SCALABLE(face) || FT_HAS_COLOR(face)) return nullptr;
    auto font = std::make_unique<CharFontFT>();
    font->path = path;
    font->familyName = face->family_name ? face->family_name : "";
    font->styleName = face->style_name ? face->style_name : "";
    const char* postScript = FT_Get_Postscript_Name(face);
    font->postScriptName = postScript ? postScript : "";
    // FreeType keeps the face's number in the file in the low 16 bits and a variation instance in
    // the high ones; only the former is stored here.
    font->faceIndex = static_cast<int32_t>(face->face_index & 0xFFFF);
    font->openIndex = openNumber;

    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType sets version 0xFFFF when the font has no OS/2 table. That case and a zero weight
    // class fall back to the bold flag: 700 or 400.
    if (os2 && os2->version != 0xFFFF && os2->usWeightClass != 0) {
        font->weight = os2->usWeightClass;
    } else {
        font->weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    }
    font->slant = (face->style_flags & FT_STYLE_FLAG_ITALIC) ? 110 : 0;
    // Must follow the weight choice above: the weight is passed by reference, and the value
    // already there stays when fontconfig offers none.
    font->names = QueryFontNames(face, path, openNumber, font->weight);

    std::vector<uint32_t> codes;
    FT_UInt glyph = 0;
    // The end of the character map is signalled by glyph 0, not by the code, so an empty map skips
    // the loop.
    for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0;
         code = FT_Get_Next_Char(face, code, &glyph)) {
        codes.push_back(static_cast<uint32_t>(code));
    }
    // The merge below looks only at the last range, so it needs ascending codes. Codes 65, 66, 67,
    // 97 become (65, 67) and (97, 97); a repeated code meets neither condition and is dropped.
    std::sort(codes.begin(), codes.end());
    for (uint32_t code : codes) {
        if (!font->charRanges.empty() && font->charRanges.back().second + 1 == code) {
            font->charRanges.back().second = code;
        } else if (font->charRanges.empty() || font->charRanges.back().second < code) {
            font->charRanges.emplace_back(code, code);
        }
    }
    font->glyphCount = static_cast<int32_t>(face->num_glyphs);
    return font;
}

std::unique_ptr<FontNames> QueryFontNames(FT_Face face, const std::string& path, int openNumber,
                                          int32_t& weight) {
    auto names = std::make_unique<FontNames>();
    FcPattern* pattern = FcFreeTypeQueryFace(face, reinterpret_cast<const FcChar8*>(path.c_str()),
                                             static_cast<unsigned int>(openNumber), nullptr);
    // Without a pattern the caller still gets an object, with empty lists, and the weight is
    // untouched.
    if (!pattern) return names;
    const std::string family = face->family_name ? face->family_name : "";
    const std::string style = face->style_name ? face->style_name : "";
    names->fullNames =
        PairNames(PatternStrings(pattern, FC_FULLNAME), PatternStrings(pattern, FC_FULLNAMELANG), "");
    names->familyNames =
        PairNames(PatternStrings(pattern, FC_FAMILY), PatternStrings(pattern, FC_FAMILYLANG), family);
    names->styleNames =
        PairNames(PatternStrings(pattern, FC_STYLE), PatternStrings(pattern, FC_STYLELANG), style);

    FcLangSet* langSet = nullptr;
    if (FcPatternGetLangSet(pattern, FC_LANG, 0, &langSet) == FcResultMatch && langSet) {
        // The language set belongs to the pattern, but the string set made from it is new and has
        // to be destroyed here, after the list that walks it.
        FcStrSet* set = FcLangSetGetLangs(langSet);
        FcStrList* list = FcStrListCreate(set);
        for (FcChar8* lang = FcStrListNext(list); lang; lang = FcStrListNext(list)) {
            names->languages.emplace_back(reinterpret_cast<const char*>(lang));
        }
        FcStrListDone(list);
        FcStrSetDestroy(set);
    }
    double fcWeight = 0;
    if (FcPatternGetDouble(pattern, FC_WEIGHT, 0, &fcWeight) == FcResultMatch) {
        // Adding 0.5 rounds to the nearest whole weight: fontconfig's bold, 200, converts to 700.
        // Its failure value -1 becomes -0.5, is cut to 0 and is rejected by the test below.
        const int converted = static_cast<int>(FcWeightToOpenTypeDouble(fcWeight) + 0.5);
        if (converted > 0) weight = converted;
    }
    FcPatternDestroy(pattern);
    return names;
}

void OpenFontFile(FreeTypeLibrary& library, const std::string& path, const FontCallback& callback,
                  FontArray& output) {
    FontArray kept;
    // The real count is known only once a face is open, so 1 lets the first be tried. If that one
    // fails the loop ends; a later failure skips just that face.
    long count = 1;
    for (long i = 0; i < count; ++i) {
        FT_Face face = nullptr;
        if (FT_New_Face(library.Get(), path.c_str(), i, &face) != 0) {
            LOG_INFO("font: Error opening font '%s'", path.c_str());
            continue;
        }
        count = face->num_faces;
        if (auto font = CharFontFT::FromFace(face, static_cast<int>(i), path))
            kept.push_back(std::move(font));
        FT_Done_Face(face);
    }
    // The callback sees the face before ownership moves to the output. Moving the pointer leaves
    // the object where it is, so its address stays the same.
    for (auto& font : kept) {
        if (callback) callback(font.get());
        output.push_back(std::move(font));
    }
}

FontArray ScanFontFolder(const std::string& folder, const FontCallback& callback) {
    FontArray faces;
    FreeTypeLibrary library;
    if (!library.Ok()) {
        LOG_INFO("ERROR::FREETYPE: Could not init FreeType Library.");
        return faces;
    }
    diropt::TraverseDirectory(
        folder, {},
        [&](const std::string& path) {
            OpenFontFile(library, path, callback, faces);
            return true;
        },
        false, false);
    return faces;
}

}  // namespace brevanti
