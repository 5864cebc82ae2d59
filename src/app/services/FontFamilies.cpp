/*
 * Serves font names and lookups from the shared font list, keeping the names once some are found.
 */
#include "src/app/services/FontFamilies.h"

#include "src/platform/component/ComponentFunctions.h"
#include "src/base/text/FontList.h"
#include "src/base/text/ICharFont.h"

QStringList FontFamilies::getFontFamilies() {
    // Once filled, the cache is not rebuilt, so fonts listed later stay out of this object's
    // answer.
    if (cache.isEmpty()) {
        for (const auto& font : brevanti::FontList::Instance().Fonts())
            cache << QString::fromStdString(font->displayName);
    }
    return cache;
}

brevanti::ICharFont* FontFamilies::findFont(const std::string& name) {
    for (const auto& font : brevanti::FontList::Instance().Fonts())
        if (font->displayName == name) return font.get();
    return nullptr;
}

QString FontFamilies::getFontFamily(const QString& language) {
    return fontFamily(language);
}
