/*
 * Picks the interface font from CLanguage's current language on each call.
 */
#include "src/app/settings/UiFonts.h"

#include "src/app/settings/CLanguage.h"

QString UiFonts::getFontFamily() const {
    return FontFamilies::getFontFamily(CLanguage::getInstance()->getLang());
}
