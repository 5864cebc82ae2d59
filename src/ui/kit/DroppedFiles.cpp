#include "src/ui/kit/DroppedFiles.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

// The readings of one line of a text/uri-list, most likely first; none for another scheme.
QStringList Readings(const QByteArray& line) {
    QStringList readings;
    QByteArray path;
    if (line.startsWith('/')) {
        path = line;
    } else if (line.size() > 5 && line.left(5).toLower() == "file:") {
        const QUrl url = QUrl::fromEncoded(line, QUrl::TolerantMode);
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) readings << url.toLocalFile();
        path = line.mid(5);
        // "file://host/path": the host (empty or localhost on this machine) is not part of the path.
        if (path.startsWith("//")) {
            const qsizetype slash = path.indexOf('/', 2);
            path = slash < 0 ? QByteArray() : path.mid(slash);
        }
    } else {
        return readings;
    }
    if (path.isEmpty()) return readings;
    // The bytes as they are, then with their percent escapes decoded.
    readings << QString::fromUtf8(path) << QString::fromUtf8(QByteArray::fromPercentEncoding(path));
    readings.removeDuplicates();
    return readings;
}

}  // namespace

QStringList DroppedFiles::localPaths(const QMimeData* data) {
    QStringList paths;
    if (!data) return paths;
    const QString list = QStringLiteral("text/uri-list");
    if (!data->hasFormat(list)) {
        for (const QUrl& url : data->urls()) {
            // A web address gives an empty path, which a folder walker would read as the current folder.
            const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
            if (!path.isEmpty()) paths << path;
        }
        return paths;
    }
    for (QByteArray line : data->data(list).split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QStringList readings = Readings(line);
        if (readings.isEmpty()) continue;
        QString chosen = readings.front();
        for (const QString& reading : readings) {
            if (QFileInfo::exists(reading)) {
                chosen = reading;
                break;
            }
        }
        paths << chosen;
    }
    return paths;
}
