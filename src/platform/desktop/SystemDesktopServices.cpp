/*
 * Carries out the requests through Qt and D-Bus: the session bus reaches the file manager, the
 * system bus reaches logind. The D-Bus calls are synchronous, so the calling thread waits for each
 * reply. Failures come back as false, and a failed power-off also leaves a warning in the log.
 */
#include "src/platform/desktop/SystemDesktopServices.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFileInfo>

#include "src/foundation/utils/Logging.h"

bool SystemDesktopServices::openUrl(const QUrl& url) {
    if (!url.isValid() || url.isEmpty()) return false;
    return QDesktopServices::openUrl(url);
}

bool SystemDesktopServices::showItems(const QStringList& files) {
    if (files.isEmpty()) return false;
    QStringList uris;
    for (const QString& file : files)
        uris << QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusInterface manager("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                               "org.freedesktop.FileManager1", bus);
        if (manager.isValid()) {
            const QDBusMessage reply = manager.call("ShowItems", uris, QString());
            // Only an error reply goes on to the fallback below, which opens the first file's
            // folder; a missing session bus or file manager leads there too.
            if (reply.type() != QDBusMessage::ErrorMessage) return true;
            LOG_INFO("File manager cannot select files (%s); opening the folder",
                     qPrintable(reply.errorMessage()));
        }
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(files.front()).absolutePath()));
}

bool SystemDesktopServices::requestPowerOff() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        LOG_WARN("Power-off not requested: no system bus");
        return false;
    }
    QDBusInterface logind("org.freedesktop.login1", "/org/freedesktop/login1",
                          "org.freedesktop.login1.Manager", bus);
    if (!logind.isValid()) {
        LOG_WARN("Power-off not requested: logind does not answer");
        return false;
    }
    // Interactive: the session may ask the user, and inhibitors of other programs hold it back.
    const QDBusMessage reply = logind.call("PowerOff", true);
    // Refused authorisation also arrives as an error reply, so it ends here as false.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        LOG_WARN("Power-off refused: %s", qPrintable(reply.errorMessage()));
        return false;
    }
    return true;
}
