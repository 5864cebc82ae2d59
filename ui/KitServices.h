#pragma once
// What the widget kit's editors and small dialogs ask of the application: the recent colours,
// the font list, links and mail, names and language, the export format, the image-list layout
// and the graphics adapters' memory figures. The application installs its own implementation at
// start-up; without one the kit uses this base class, whose answers keep the kit usable on its
// own (an in-memory recent list, links through QDesktopServices, no adapters). Tests install a
// recording double.

#include <cstdint>
#include <string>

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class CBaseButton;
class QUrl;
namespace brevanti {
class ICharFont;
}

// One display adapter and its memory figures (byte counts), as the application services report it.
struct KitAdapterMemory {
    uint64_t adapterId = 0;
    std::string description;
    std::string hardwareId;
    std::string compatibleId;
    uint64_t dedicatedLimit = 0;
    uint64_t sharedLimit = 0;
    uint64_t dedicatedResident = 0;
    uint64_t sharedResident = 0;
};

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
    virtual QString getExpFormat() const;
    virtual bool isImageListVertical() const;
    virtual QString getLang() const;
    virtual QString getDisplayName() const;
    // Builds the page link (address with the page and event tags as query values and the extra
    // query joined with "&") and opens it; nothing opens for an empty address.
    virtual void openWebLink(const QString& pageTag, const QString& address, const QString& extraQuery,
                             const QString& eventTag);
    virtual void openSupportMail();
    // The one way the kit opens a link (browser or mail program).
    virtual bool openUrl(const QUrl& url);
    virtual QList<KitAdapterMemory> listDisplayAdapters();
    virtual bool queryAdapterMemory(KitAdapterMemory& adapter);

    static void install(KitServices* services);
    // The installed services, or the built-in ones when none is installed.
    static KitServices& current();

private:
    QList<QColor> mRecent;
};
