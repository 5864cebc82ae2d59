/*
 * Gives a face its defaults, no characters and zero glyphs, and derives its key from names, index
 * and glyph count.
 */
#include "text/ICharFont.h"

#include <array>
#include <cstdio>

#include "utils/Md5.h"
#include "utils/StringHelper.h"

namespace brevanti {

ICharFont::~ICharFont() = default;

bool ICharFont::HasChar(uint32_t) const {
    return false;
}

int32_t ICharFont::GlyphCount() const {
    return 0;
}

const std::string& ICharFont::Key() {
    // Names and index must be set before the first call; later changes leave the kept key as it
    // was.
    if (faceKey.empty()) {
        const std::string text = familyName + "_" + styleName + "_" + postScriptName +
                                 FormatString("_face:%d_number:%d", faceIndex, GlyphCount());
        const std::array<uint8_t, 16> digest = Md5Digest(text.data(), text.size());
        std::string key;
        for (uint8_t byte : digest) key += FormatString("%02X", byte);
        faceKey = key + FormatString("V%d", faceIndex);
    }
    return faceKey;
}

}  // namespace brevanti
