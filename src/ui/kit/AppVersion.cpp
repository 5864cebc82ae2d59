/*
 * Turns the compiled-in version and build stamp texts into a Version, the application's version
 * string and a display date, with fallbacks for malformed text.
 */
#include "src/ui/kit/AppVersion.h"

#include <QCoreApplication>
#include <QStringList>

#include "src/ui/kit/BuildInfo.h"
#include "src/foundation/utils/VersionException.h"

Version parseAppVersion(const QString& text) {
    if (text.trimmed().isEmpty()) return Version();
    try {
        return Version(text.trimmed().toStdString());
    } catch (const VersionException&) {
        // Unparsable text gives the same default Version as blank text, so callers need no
        // handler.
        return Version();
    }
}

Version getAppVersion() {
    // Filled once: the text is compiled in, so every call would give the same answer.
    static const Version version = parseAppVersion(QStringLiteral(PM_APP_VERSION_TEXT));
    return version;
}

void installAppVersion() {
    QCoreApplication::setApplicationVersion(getAppVersion().ToQString(4));
}

QString buildStamp() {
    return QStringLiteral(PM_BUILD_STAMP_TEXT);
}

// Empty parts count towards the four: "2025.01.02.7" gives "2025.01.02", while "2025.01.02" has
// only three and gets the fixed date.
QString releaseDateFromStamp(const QString& stamp) {
    const QStringList parts = stamp.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4) return QStringLiteral("2024.04.19");
    return QStringLiteral("%1.%2.%3").arg(parts.at(0), parts.at(1), parts.at(2));
}
