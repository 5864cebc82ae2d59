/*
 * Each override passes its call on at the moment it is made and keeps no copy of the answer, so a
 * change in the shared objects shows on the next call.
 */
#include "app/AppKitServices.h"

#include "app/CNuvrelApp.h"
#include "interface/CGlobal.h"
#include "interface/CLanguage.h"

QList<QColor> AppKitServices::getRecentColors() const {
    return CGlobal::getInstance()->getRecentColors();
}

void AppKitServices::addRecentColor(const QColor& color) {
    CGlobal::getInstance()->addRecentColor(color);
}

QString AppKitServices::getScrollBarStyleSheet(int width, int handleMinHeight, const QString& background) const {
    return CGlobal::getScrollBarStyleSheet(width, handleMinHeight, background);
}

void AppKitServices::setDefaultButtonColors(CBaseButton* button) const {
    CGlobal::setDefaultButtonColors(button);
}

QString AppKitServices::getExpFormat() const {
    return CGlobal::getInstance()->getExpFormat();
}

QString AppKitServices::getLang() const {
    return CLanguage::getInstance()->getLang();
}

QString AppKitServices::getDisplayName() const {
    CNuvrelApp* app = CNuvrelApp::instance();
    // Without an application object the kit's own name is returned; the class-qualified call
    // bypasses virtual dispatch, which would otherwise re-enter this override without end.
    return app ? app->getDisplayName() : KitServices::getDisplayName();
}
