/*
 * Answers font lookups by scanning the owned fonts in list order, so the first match wins. Both
 * searches fall back to the default font when nothing matches, and that is null while the fallback
 * order is empty. Family and style are matched as case-blind substrings.
 */
#include "text/FontList.h"

#include <cctype>

#include "text/ICharFont.h"

namespace brevanti {

FontList& FontList::Instance() {
    static FontList list;
    return list;
}

// Defined here, where ICharFont is a complete type, because destroying the unique_ptr elements
// needs it.
FontList::~FontList() = default;

ICharFont* FontList::DefaultFont() const {
    return fallbackOrder.empty() ? nullptr : fallbackOrder.front();
}

ICharFont* FontList::FindByKey(const std::string& key) const {
    for (const std::unique_ptr<ICharFont>& font : fonts) {
        if (font->Key() == key) return font.get();
    }
    return DefaultFont();
}

ICharFont* FontList::FindByFamilyStyle(const std::string& family, const std::string& style) const {
    for (const std::unique_ptr<ICharFont>& font : fonts) {
        // An empty family matches the first font, since an empty needle is contained in every
        // name.
        if (ContainsNoCase(font->familyName, family) &&
            (style.empty() || ContainsNoCase(font->styleName, style))) {
            return font.get();
        }
    }
    return DefaultFont();
}

bool ContainsNoCase(const std::string& haystack, const std::string& needle) {
    if (needle.empty()) return true;
    if (needle.size() > haystack.size()) return false;
    for (size_t start = 0; start + needle.size() <= haystack.size(); ++start) {
        size_t i = 0;
        // The casts keep bytes above 0x7F from reaching toupper as negative values, which would be
        // undefined.
        while (i < needle.size() && std::toupper(static_cast<unsigned char>(haystack[start + i])) ==
                                        std::toupper(static_cast<unsigned char>(needle[i]))) {
            ++i;
        }
        if (i == needle.size()) return true;
    }
    return false;
}

}  // namespace brevanti
