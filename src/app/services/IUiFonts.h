#pragma once
// The fonts the windows use: the interface family of the current language, the families text
// editing offers and the text engine's font of a family.
#include <string>

#include <QString>
#include <QStringList>

namespace brevanti {
class ICharFont;
}

class IUiFonts {
public:
    virtual ~IUiFonts() = default;
    virtual QString getFontFamily() const = 0;
    // Main thread only (the list is scanned once and cached).
    virtual QStringList getFontFamilies() = 0;
    // Null when no font's display name equals `name`.
    virtual brevanti::ICharFont* findFont(const std::string& name) const = 0;
};
