#pragma once
// One typeface of one font file as the text code knows it: its names, face index and the stable
// face key by which styled text refers to it. Faces are owned by the FontList; text only points.

#include <cstdint>
#include <string>

namespace brevanti {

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

    std::string path;
    std::string familyName;
    std::string styleName;
    std::string postScriptName;
    std::string faceKey;
    int32_t faceIndex = -1;
};

}  // namespace brevanti
