#pragma once
// The application's answers to the widget kit (KitServices): recent colours, the list's orientation
// and the export format from the settings objects (CGlobal's view and export settings), style
// helpers from ComponentFunctions, the language from CLanguage, the display name from the application.
// Fonts come from the text subsystem's font list, links and mail go through the kit's openLink to
// the desktop services (the mail link is the application's translatable one), and the adapter
// list and memory from the application's adapter queries.

#include "src/app/services/FontFamilies.h"
#include "src/ui/kit/KitServices.h"

class AppKitServices : public KitServices {
public:
    QList<QColor> getRecentColors() const override;
    void addRecentColor(const QColor& color) override;
    QString getScrollBarStyleSheet(int width, int handleMinHeight, const QString& background) const override;
    void setDefaultButtonColors(CBaseButton* button) const override;
    QString getExpFormat() const override;
    QString getLang() const override;
    QString getDisplayName() const override;
    bool isImageListVertical() const override;
    QString getFontFamily() const override;
    QStringList getFontFamilies() const override;
    const brevanti::ICharFont* findFont(const std::string& name) const override;
    void openSupportMail() override;
    QList<AdapterMemoryInfo> listDisplayAdapters() override;
    bool queryAdapterMemory(AdapterMemoryInfo& adapter) override;

private:
    // The family list is cached after the first scan that found fonts.
    mutable FontFamilies mFonts;
};
