#pragma once
// The windows' fonts: the interface family of the language CLanguage holds, and the text
// engine's families (cached after the first scan that found fonts). Owned by CGlobal, which hands
// it to the windows as IUiFonts.
#include "src/app/services/FontFamilies.h"
#include "src/app/services/IUiFonts.h"

class UiFonts : public IUiFonts {
public:
    QString getFontFamily() const override;
    QStringList getFontFamilies() override { return mFamilies.getFontFamilies(); }
    brevanti::ICharFont* findFont(const std::string& name) const override {
        return FontFamilies::findFont(name);
    }

private:
    FontFamilies mFamilies;
};
