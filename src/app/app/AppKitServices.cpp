/*
 * Answers the widget kit's questions by reading the settings singletons at the time of the call,
 * so a changed setting shows in the next answer without any notification. The display name and the
 * adapter queries need the running application, and have a fallback for the time when
 * CNuvrelApp::instance() is null.
 */
#include "src/app/app/AppKitServices.h"

#include <QUrl>

#include "src/app/app/CNuvrelApp.h"
#include "src/app/services/AppServiceSlots.h"
#include "src/app/settings/CGlobal.h"
#include "src/app/settings/CLanguage.h"
#include "src/platform/component/ComponentFunctions.h"

QList<QColor> AppKitServices::getRecentColors() const {
    return CGlobal::getInstance()->viewSettings().getRecentColors();
}

void AppKitServices::addRecentColor(const QColor& color) {
    CGlobal::getInstance()->viewSettings().addRecentColor(color);
}

QString AppKitServices::getScrollBarStyleSheet(int width, int handleMinHeight, const QString& background) const {
    return scrollBarStyleSheet(width, handleMinHeight, background);
}

void AppKitServices::setDefaultButtonColors(CBaseButton* button) const {
    ::setDefaultButtonColors(button);  // the free function, not this member
}

// The settings hold the chosen format as a value; the kit gets the title that belongs to it.
QString AppKitServices::getExpFormat() const {
    ExportSettings& exports = CGlobal::getInstance()->exportSettings();
    return exports.getExportFormatTitle(exports.getExpFormat());
}

QString AppKitServices::getLang() const {
    return CLanguage::getInstance()->getLang();
}

QString AppKitServices::getDisplayName() const {
    CNuvrelApp* app = CNuvrelApp::instance();
    // The base class supplies the name while there is no application object.
    return app ? app->getDisplayName() : KitServices::getDisplayName();
}

bool AppKitServices::isImageListVertical() const {
    return CGlobal::getInstance()->viewSettings().getResVerModel();
}

// The family depends on the language, so it is looked up again on each call.
QString AppKitServices::getFontFamily() const {
    return FontFamilies::getFontFamily(getLang());
}

// Goes through the member and not a static function, because the found list is kept in mFonts;
// that is why mFonts is mutable in a const method.
QStringList AppKitServices::getFontFamilies() const {
    return mFonts.getFontFamilies();
}

const brevanti::ICharFont* AppKitServices::findFont(const std::string& name) const {
    return FontFamilies::findFont(name);
}

void AppKitServices::openSupportMail() {
    openLink(QUrl(AppServiceSlots::supportMailLink()));
}

// An empty list can also mean that no application object exists yet.
QList<AdapterMemoryInfo> AppKitServices::listDisplayAdapters() {
    CNuvrelApp* app = CNuvrelApp::instance();
    if (!app) return {};
    QList<AdapterMemoryInfo> adapters;
    for (const AdapterMemoryInfo& info : app->getAdapterQueries().listDisplayAdapters()) adapters.append(info);
    return adapters;
}

// adapterId is the input and must be filled in by the caller; the query is given the addresses of
// the four memory fields to write to. Without an application the result is false and the record
// stays as it was.
bool AppKitServices::queryAdapterMemory(AdapterMemoryInfo& adapter) {
    CNuvrelApp* app = CNuvrelApp::instance();
    if (!app) return false;
    return app->getAdapterQueries().queryAdapterMemory(adapter.adapterId, &adapter.dedicatedLimit,
                                                       &adapter.sharedLimit, &adapter.dedicatedResident,
                                                       &adapter.sharedResident);
}
