/*
 * Provides the kit's built-in services and the way to reach them: current() gives the installed
 * object, or a default one when none is installed. Web and mail links both end in openLink, which
 * tries openUrl and, on failure, logs a warning and shows the address in a message box where
 * widgets are available. The answers about fonts and display adapters are empty here, so callers
 * must cope with having none.
 */
#include "src/ui/kit/KitServices.h"

#include <atomic>

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>

#include "src/platform/component/CBaseButton.h"
#include "src/platform/component/ComponentFunctions.h"
#include "src/platform/desktop/DesktopServices.h"
#include "src/ui/kit/CMessageBox.h"
#include "src/ui/kit/KitLinks.h"
#include "src/ui/kit/UIStyle.h"
#include "src/foundation/utils/Logging.h"

namespace {
std::atomic<KitServices*> gInstalled{nullptr};

constexpr const char* kNotOpenedIcon = ":/res/svg/errormsgIco.svg";

bool isMailLink(const QUrl& url) {
    return url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0;
}
}  // namespace

// Stores only the pointer, so the object must outlive its installation and any reference obtained
// from current().
void KitServices::install(KitServices* services) {
    gInstalled.store(services);
}

KitServices& KitServices::current() {
    // Made on the first call, even when another object is installed; the language makes this
    // initialisation happen once across threads.
    static KitServices builtIn;
    KitServices* installed = gInstalled.load();
    return installed ? *installed : builtIn;
}

QList<QColor> KitServices::getRecentColors() const {
    return mRecent;
}

// Keeps at most nine different colours, with the newest in front. A known colour trades places
// with the first one and the rest stay put: adding C to A, B, C gives C, B, A. Colours that differ
// only in alpha count as different.
void KitServices::addRecentColor(const QColor& color) {
    const qsizetype at = mRecent.indexOf(color);
    if (at >= 0) {
        mRecent.swapItemsAt(0, at);
        return;
    }
    if (mRecent.size() >= 9) mRecent.removeLast();
    mRecent.prepend(color);
}

QString KitServices::getScrollBarStyleSheet(int width, int handleMinHeight, const QString& background) const {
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

// An empty language setting becomes "en", so the font choice and the support address have a
// language to go by.
QString KitServices::getLang() const {
    const QString lang = UIStyle::getInstance()->getLanguage();
    return lang.isEmpty() ? QStringLiteral("en") : lang;
}

QString KitServices::getDisplayName() const {
    return QGuiApplication::applicationDisplayName();
}

// Appends to the query the address already has: with "a=1" in the address, page tag "about", event
// tag "link_click" and extra query "x=2", the result is "a=1&page=about&event=link_click&x=2". An
// empty part is left out.
void KitServices::openWebLink(const QString& pageTag, const QString& address, const QString& extraQuery,
                              const QString& eventTag) {
    if (address.isEmpty()) return;
    QUrl url(address);
    QUrlQuery query(url);
    if (!pageTag.isEmpty()) query.addQueryItem(QStringLiteral("page"), pageTag);
    if (!eventTag.isEmpty()) query.addQueryItem(QStringLiteral("event"), eventTag);
    QString text = query.toString(QUrl::FullyEncoded);
    if (!extraQuery.isEmpty()) text = text.isEmpty() ? extraQuery : text + QLatin1Char('&') + extraQuery;
    // The extra query is joined as it is, so it must already be percent-encoded. Strict parsing
    // makes the URL invalid if it holds a raw space, for example, and the check below then returns
    // without opening anything.
    url.setQuery(text, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) return;
    openLink(url);
}

void KitServices::openSupportMail() {
    openLink(QUrl(QStringLiteral("mailto:") + KitLinks::supportAddress(getLang())));
}

bool KitServices::openUrl(const QUrl& url) {
    return DesktopServices::Current()->openUrl(url);
}

// Returns whether the link was opened; showing the message does not change a false result. On the
// application's thread the call waits in the message box, on another thread it returns at once.
bool KitServices::openLink(const QUrl& url, QWidget* parent) {
    if (openUrl(url)) return true;
    LOG_WARN("Nothing could open %s", qPrintable(url.toString(QUrl::FullyEncoded)));
    QCoreApplication* application = QCoreApplication::instance();
    // Without a QApplication no widget can be made, so the log entry is all that remains.
    if (!qobject_cast<QApplication*>(application)) return false;
    if (QThread::currentThread() == application->thread()) {
        tellNotOpened(url, parent);
    } else {
        // Widgets belong to the application's thread, so the message is queued there. The parent
        // may be destroyed before its turn comes; QPointer then yields null and tellNotOpened
        // picks another owner.
        QPointer<QWidget> owner(parent);
        QMetaObject::invokeMethod(
            application, [url, owner] { tellNotOpened(url, owner.data()); }, Qt::QueuedConnection);
    }
    return false;
}

QString KitServices::notOpenedHeading(const QUrl& url) {
    return isMailLink(url)
               ? QCoreApplication::translate("KitServices", "The mail program could not be opened.")
               : QCoreApplication::translate("KitServices", "The page could not be opened.");
}

QString KitServices::notOpenedExplanation(const QUrl& url) {
    return isMailLink(url)
               ? QCoreApplication::translate(
                     "KitServices", "No mail program or xdg-open could open it on this system. Write to:")
               : QCoreApplication::translate(
                     "KitServices", "No web browser or xdg-open could open it on this system. Its address:");
}

// For a mail link just the decoded mailbox is shown, ready to paste into a mail program; other
// links are given whole and encoded, as a browser takes them.
QString KitServices::notOpenedAddress(const QUrl& url) {
    if (isMailLink(url)) return url.path(QUrl::FullyDecoded);
    return url.toString(QUrl::FullyEncoded);
}

void KitServices::tellNotOpened(const QUrl& url, QWidget* parent) {
    // A modal dialog in front takes all input, so the message goes over it, not behind it.
    QWidget* owner = QApplication::activeModalWidget();
    // With no modal dialog open, the caller's window comes next, then the active window; the owner
    // may still be null.
    if (!owner) owner = parent ? parent->window() : QApplication::activeWindow();
    auto* box = new CMessageBox(owner, QString(), false, false, 30000);
    // Taller than the other messages by the address field.
    box->setDialogSize(560, 270);
    box->setMsgText(notOpenedExplanation(url), notOpenedHeading(url));
    box->setMsgIcon(QString::fromLatin1(kNotOpenedIcon));
    box->setCopyableText(notOpenedAddress(url));
    box->setButtons({QCoreApplication::translate("KitServices", "OK")}, 0);
    box->exec();
    // Frees the box once it is closed; left to its owner, each failed link would keep one more
    // until that window is destroyed.
    box->deleteLater();
}

QList<AdapterMemoryInfo> KitServices::listDisplayAdapters() {
    return {};
}

// Leaves the given adapter untouched, so its fields mean nothing new after false.
bool KitServices::queryAdapterMemory(AdapterMemoryInfo& /*adapter*/) {
    return false;
}
