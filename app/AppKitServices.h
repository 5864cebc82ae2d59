#pragma once
// The application's answers to the widget kit (KitServices): recent colours, style helpers and the
// export format from CGlobal, the language from CLanguage, the display name from the application.
// What the application does not provide yet keeps the kit's own answer.

#include "ui/KitServices.h"

class AppKitServices : public KitServices {
public:
    QList<QColor> getRecentColors() const override;
    void addRecentColor(const QColor& color) override;
    QString getScrollBarStyleSheet(int width, int handleMinHeight, const QString& background) const override;
    void setDefaultButtonColors(CBaseButton* button) const override;
    QString getExpFormat() const override;
    QString getLang() const override;
    QString getDisplayName() const override;
};
