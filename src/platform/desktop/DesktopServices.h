#pragma once
// The desktop's services the application asks for: opening links and folders, showing files in
// the file manager, and asking the session to power the computer off. One process-wide instance
// (the system's by default); tests install a RecordingDesktopServices, so nothing opens on
// their screen.

#include <memory>

#include <QStringList>
#include <QUrl>

class DesktopServices {
public:
    virtual ~DesktopServices();

    // Opens a link (web, mail or file) with the user's preferred program.
    virtual bool openUrl(const QUrl& url) = 0;
    // Opens the file manager on the folder of the files with them selected; the files share a
    // folder. Without a file manager that can select, the folder itself is opened.
    virtual bool showItems(const QStringList& files) = 0;
    // Asks the session to power off, letting the user and other programs confirm or refuse;
    // never forced. True when the request was accepted for delivery.
    virtual bool requestPowerOff() = 0;

    // The installed instance (never null).
    static std::shared_ptr<DesktopServices> Current();
    // Installs another instance; null restores the system's.
    static void Install(std::shared_ptr<DesktopServices> services);
};
