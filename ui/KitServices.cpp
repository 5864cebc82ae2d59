/*
 * Default answers behind the widget kit's virtual hooks, plus the process-wide switch that decides
 * which object gives them. Callers go through current(), which yields the installed object or a
 * built-in one made on first use. In these defaults getLang() decides both the font family and the
 * support address, and web links and support mail both end in openUrl(), so overriding either
 * method changes everything built on it. The recent colours live in the object itself, so another
 * installed object starts with its own list.
 */
#include "ui/KitServices.h"

#include <atomic>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <QUrlQuery>

#include "platform/component/CBaseButton.h"
#include "platform/component/ComponentFunctions.h"
#include "ui/KitLinks.h"
#include "ui/UIStyle.h"

namespace {
std::atomic<KitServices*> gInstalled{nullptr};
}  // namespace

// The pointer is kept without taking ownership: the object must outlive every use through
// current(), and null brings the built-in one back.
void KitServices::install(KitServices* services) {
    gInstalled.store(services);
}

KitServices& KitServices::current() {
    static KitServices builtIn;
    // Loaded once, so the test and the dereference see the same pointer even if install() runs in
    // between.
    KitServices* installed = gInstalled.load();
    return installed ? *installed : builtIn;
}

QList<QColor> KitServices::getRecentColors() const {
    return mRecent;
}

void KitServices::addRecentColor(const QColor& color) {
    const qsizetype at = mRecent.indexOf(color);
    if (at >= 0) {
        // With [A, B, C], adding C gives [C, B, A]: B keeps its place. The first entry swaps with
        // itself.
        mRecent.swapItemsAt(0, at);
        return;
    }
    if (mRecent.size() >= 9) mRecent.removeLast();
    mRecent.prepend(color);
}

QString KitServices::getScrollBarStyleSheet(int width, int handleMinHeight, const QString& background) const {
    // Each arg() fills every place of its number. The background goes in last, so a percent sign
    // in it is not taken for a marker. The radius is an integer half: width 9 gives 4.
    return QStringLiteral(
               "QScrollBar:vertical {width:%1px;padding-top:0px;padding-bottom:0px;margin:0px,0px,0px,0px;"
               "background: %4;}QScrollBar::handle:vertical {width:%1px;min-height:%2px;background:rgb(102,102,102);"
               "border-radius:%3px;}QScrollBar::handle:vertical:hover {width:%1px;min-height:%2px;"
               "background:rgb(255,255,255);}QScrollBar::handle:vertical:pressed {width:%1px;min-height:%2px;"
               "background:rgb(155,155,155);}QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical "
               "{background:%4;}QScrollBar::sub-line:vertical {height:0px;width:0px;subcontrol-position:top;}"
               "QScrollBar::add-line:vertical {height:0px;width:0px;subcontrol-position:bottom;}")
        .arg(width)
        .arg(handleMinHeight)
        .arg(width / 2)
        .arg(background);
}

void KitServices::setDefaultButtonColors(CBaseButton* button) const {
    if (!button) return;
    button->setBtnBgColor(QColor(5, 116, 232), QColor(9, 157, 239), QColor(1, 100, 197), QColor(62, 62, 63), true);
}

QString KitServices::getFontFamily() const {
    return fontFamily(getLang());
}

QStringList KitServices::getFontFamilies() const {
    return {};
}

const brevanti::ICharFont* KitServices::findFont(const std::string& /*name*/) const {
    return nullptr;
}

QString KitServices::getExpFormat() const {
    return QStringLiteral("PNG   [8 bits]");
}

bool KitServices::isImageListVertical() const {
    return true;
}

QString KitServices::getLang() const {
    const QString lang = UIStyle::getInstance()->getLanguage();
    return lang.isEmpty() ? QStringLiteral("en") : lang;
}

QString KitServices::getDisplayName() const {
    return QGuiApplication::applicationDisplayName();
}

void KitServices::openWebLink(const QString& pageTag, const QString& address, const QString& extraQuery,
                              const QString& eventTag) {
    if (address.isEmpty()) return;
    QUrl url(address);
    QUrlQuery query(url);
    if (!pageTag.isEmpty()) query.addQueryItem(QStringLiteral("page"), pageTag);
    if (!eventTag.isEmpty()) query.addQueryItem(QStringLiteral("event"), eventTag);
    QString text = query.toString(QUrl::FullyEncoded);
    // extraQuery is appended as it is, so it must already be percent-encoded. An address query x=1
    // with page p, event e and extra k=v gives x=1&page=p&event=e&k=v.
    if (!extraQuery.isEmpty()) text = text.isEmpty() ? extraQuery : text + QLatin1Char('&') + extraQuery;
    url.setQuery(text, QUrl::StrictMode);
    // Strict parsing above makes the URL invalid when the query holds forbidden characters, and
    // then nothing opens.
    if (!url.isValid() || url.isEmpty()) return;
    openUrl(url);
}

void KitServices::openSupportMail() {
    openUrl(QUrl(QStringLiteral("mailto:") + KitLinks::supportAddress(getLang())));
}

bool KitServices::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

QList<AdapterMemoryInfo> KitServices::listDisplayAdapters() {
    return {};
}

bool KitServices::queryAdapterMemory(AdapterMemoryInfo& /*adapter*/) {
    return false;
}
