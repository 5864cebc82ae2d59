#pragma once
// The font family names text editing offers, cached after the first call that found fonts, and
// the lookups by family name over the text subsystem's font list.

#include <string>

#include <QString>
#include <QStringList>

namespace brevanti {
class ICharFont;
}

class FontFamilies {
public:
    // Each font's display name in the font list's order. The list makes display names unique, so
    // every face (not only the first of a family) can be chosen; a run whose scan found nothing
    // asks again on the next call. Main thread only.
    QStringList getFontFamilies();
    // The font whose display name equals `name` byte for byte; null when none does.
    static brevanti::ICharFont* findFont(const std::string& name);
    // The user-interface family for a language code.
    static QString getFontFamily(const QString& language);

private:
    QStringList cache;
};
