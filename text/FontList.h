#pragma once
// The process-wide catalogue of the fonts text can use. It owns its faces for the life of the
// process and answers lookups by face key and by family and style; before it is filled every
// lookup finds nothing and answers null.

#include <memory>
#include <string>
#include <vector>

namespace brevanti {

class ICharFont;

class FontList {
public:
    static FontList& Instance();

    FontList(const FontList&) = delete;
    FontList& operator=(const FontList&) = delete;

    const std::vector<std::unique_ptr<ICharFont>>& Fonts() const { return fonts; }
    // The first font of the fallback order (most glyphs first); null when there are no fonts.
    ICharFont* DefaultFont() const;
    // The first font whose face key equals `key` exactly, else the default font.
    ICharFont* FindByKey(const std::string& key) const;
    // The first font whose family name contains `family` and, when `style` is not empty, whose
    // style name contains `style`, both ignoring case; else the default font.
    ICharFont* FindByFamilyStyle(const std::string& family, const std::string& style) const;

private:
    FontList() = default;
    ~FontList();

    std::vector<std::unique_ptr<ICharFont>> fonts;
    std::vector<ICharFont*> fallbackOrder;
};

// Whether `needle` occurs in `haystack`, comparing bytes after upper-casing both in the global
// locale. An empty needle is contained in every text.
bool ContainsNoCase(const std::string& haystack, const std::string& needle);

}  // namespace brevanti
