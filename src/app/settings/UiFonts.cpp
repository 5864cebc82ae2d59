#include "interface/UiFonts.h"

#include "interface/CLanguage.h"

QString UiFonts::getFontFamily() const {
    return FontFamilies::getFontFamily(CLanguage::getInstance()->getLang());
}
