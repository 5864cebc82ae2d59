#pragma once
// One typeface of one font file as the text code knows it: where it lives, its names in the
// user's language, weight and slant, and the stable face key by which styled text refers to it.
// Faces are owned by the FontList; text and layouts only point at them.

#include <cstdint>
#include <memory>
#include <string>

#include "src/base/text/FontNames.h"

namespace brevanti {

class FontFamily;

class ICharFont {
public:
    ICharFont() = default;
    ICharFont(const ICharFont&) = delete;
    ICharFont& operator=(const ICharFont&) = delete;
    virtual ~ICharFont();

    virtual bool HasChar(uint32_t code) const;
    virtual int32_t GlyphCount() const;

    // MD5 of the face's names, face index and glyph count as 32 upper-case hex digits, then "V"
    // and the face index. Computed on first request and kept; the path takes no part.
    const std::string& Key();

    // Fills displayName, localFamily and localStyle for the language tag; nothing when the
    // display name is already set.
    void Localize(const std::string& languageTag);
    // The display name from the names at hand when no localized full name exists.
    void ComposeDisplayName();
    // Moves the weight towards the weight its style name stands for ("Bold", "ExtraLight", ...).
    void ApplyStyleNameWeight();
    void SetOrderIndex(int32_t index) { orderIndex = index; }
    int32_t FaceIndex() const { return faceIndex; }
    // (slant & 0x3FF) << 10 | (weight & 0x3FF): the same slant always outranks a nearer weight.
    int32_t StyleCode() const { return ((slant & 0x3FF) << 10) | (weight & 0x3FF); }

    std::string path;
    std::string familyName;
    std::string styleName;
    std::string postScriptName;
    std::string faceKey;
    std::unique_ptr<FontNames> names;
    int32_t faceIndex = -1;
    int32_t openIndex = -1;
    int32_t weight = 0;
    int32_t slant = 0;
    int32_t styleCode = -1;
    int32_t orderIndex = 0;
    std::string displayName;
    std::string localFamily;
    std::string localStyle;
    FontFamily* family = nullptr;
};

}  // namespace brevanti
