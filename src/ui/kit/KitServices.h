#pragma once
// What the widget kit's editors and small dialogs ask of the application: the recent colours,
// the font list, links and mail, names and language, the export format, the image-list layout
// and the graphics adapters' memory figures. The application installs its own implementation at
// start-up; without one the kit uses this base class, whose answers keep the kit usable on its
// own (an in-memory recent list, links through the desktop services, no adapters). Tests install a
// recording double. Whatever opens a link, openLink tells the user when nothing could open it.

#include <cstdint>
#include <string>

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include "src/platform/adapters/AdapterMemoryInfo.h"

class CBaseButton;
class QUrl;
class QWidget;
namespace brevanti {
class ICharFont;
}

class KitServices {
public:
    virtual ~KitServices() = default;

    // Recent colours: newest first, at most 9, in memory only.
    virtual QList<QColor> getRecentColors() const;
    // An equal colour already listed swaps places with the first entry; otherwise the colour goes
    // to the front and a tenth entry drops off.
    virtual void addRecentColor(const QColor& color);
    virtual QString getScrollBarStyleSheet(int width, int handleMinHeight, const QString& background) const;
    virtual void setDefaultButtonColors(CBaseButton* button) const;
    virtual QString getFontFamily() const;
    virtual QStringList getFontFamilies() const;
    virtual const brevanti::ICharFont* findFont(const std::string& name) const;
    // The export format as the export settings button shows it (in the interface language).
    virtual QString getExpFormat() const;
    virtual bool isImageListVertical() const;
    virtual QString getLang() const;
    virtual QString getDisplayName() const;
    // Builds the page link (address with the page and event tags as query values and the extra
    // query joined with "&") and opens it with openLink; nothing opens for an empty address.
    virtual void openWebLink(const QString& pageTag, const QString& address, const QString& extraQuery,
                             const QString& eventTag);
    // The support address's "mailto:" link, through openLink.
    virtual void openSupportMail();
    // The one way the kit opens a link (browser or mail program); true when a program took it.
    virtual bool openUrl(const QUrl& url);
    // Opens a web or mail link through openUrl; when nothing on the system could open it (no
    // browser, mail program or xdg-open), a message says so with the address to copy, over the
    // modal dialog in front, else over parent, else over the active window. The message is shown
    // on the GUI thread (queued there from another thread). True when the link was opened.
    bool openLink(const QUrl& url, QWidget* parent = nullptr);
    virtual QList<AdapterMemoryInfo> listDisplayAdapters();
    virtual bool queryAdapterMemory(AdapterMemoryInfo& adapter);

    static void install(KitServices* services);
    // The installed services, or the built-in ones when none is installed.
    static KitServices& current();

private:
    static void tellNotOpened(const QUrl& url, QWidget* parent);
    // The message's heading and explanation for a link of that kind (web or "mailto:").
    static QString notOpenedHeading(const QUrl& url);
    static QString notOpenedExplanation(const QUrl& url);
    // What the message offers to copy: a mail link's address, any other link whole.
    static QString notOpenedAddress(const QUrl& url);

    QList<QColor> mRecent;
};
