/*
 * Gives a typeface its lasting key, its names for the user's language and a weight corrected by
 * its style name. The inputs are fields filled in beforehand: the key and the display name are
 * kept once set, so later changes to the names do not reach them. The base class reports no
 * characters and no glyphs.
 */
#include "src/base/text/ICharFont.h"

#include <strings.h>
#include <array>
#include <cstdio>

#include "src/foundation/utils/Md5.h"
#include "src/foundation/utils/StringHelper.h"

namespace brevanti {

ICharFont::~ICharFont() = default;

bool ICharFont::HasChar(uint32_t) const {
    return false;
}

int32_t ICharFont::GlyphCount() const {
    return 0;
}

// GlyphCount is virtual and goes into the hashed text, so the names, face index and glyph source
// must be ready before the first call.
const std::string& ICharFont::Key() {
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

void ICharFont::Localize(const std::string& languageTag) {
    if (!displayName.empty()) return;
    if (!names) {
        localFamily = familyName;
        localStyle = styleName;
        ComposeDisplayName();
        return;
    }
    // The tag is compared in lower case, and a bare "zh" is looked up as "zh-cn".
    std::string tag = ToLower(languageTag);
    if (tag == "zh") tag = "zh-cn";
    displayName = PickNameForLanguage(names->fullNames, tag);
    localFamily = PickNameForLanguage(names->familyNames, tag);
    localStyle = PickNameForLanguage(names->styleNames, tag);
    if (localFamily.empty()) localFamily = familyName;
    if (localStyle.empty()) localStyle = styleName;
    if (displayName.empty()) ComposeDisplayName();
}

void ICharFont::ComposeDisplayName() {
    if (localFamily.empty()) {
        displayName = "Undef Name";
    } else if (!localStyle.empty()) {
        displayName = familyName + " " + styleName;
    } else {
        displayName = localFamily;
    }
}

// Names above 400 can raise the weight and the others can lower it: "Bold" turns 400 into 700 but
// leaves 800, "Light" turns 400 into 300 but leaves 250. The whole name must match, ignoring case,
// so "Bold Italic" changes nothing.
void ICharFont::ApplyStyleNameWeight() {
    static constexpr struct {
        const char* name;
        int32_t weight;
    } kWeights[] = {
        {"ExtraBlack", 950}, {"Black", 900},  {"ExtraBold", 800},  {"Bold", 700},
        {"SemiBold", 600},   {"Medium", 500}, {"Normal", 400},     {"Regular", 400},
        {"SemiLight", 350},  {"Light", 300},  {"ExtraLight", 200}, {"Thin", 100},
    };
    for (const auto& row : kWeights) {
        if (strcasecmp(row.name, styleName.c_str()) != 0) continue;
        if (row.weight > 400) {
            if (weight < row.weight) weight = row.weight;
        } else if (weight > row.weight) {
            weight = row.weight;
        }
        return;
    }
}

}  // namespace brevanti
