/*
 * Deletes the files directly inside one folder on a worker thread, after checking the folder's
 * name, and emits sendClearFinish at the end of each run.
 */
#include "src/app/settingwindow/ClearThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "src/app/services/IStorageSettings.h"

ClearThread::ClearThread(QObject* parent) : QThread(parent) {}

bool ClearThread::isClearableFolder(const QString& folder) {
    // Separators are unified and the path cleaned first, because with a trailing slash fileName
    // would be empty and a valid folder would be refused.
    const QString name = QFileInfo(QDir::cleanPath(QDir::fromNativeSeparators(folder))).fileName();
    return !folder.isEmpty() && (name == QLatin1String(IStorageSettings::kImageTempName) ||
                                 name == QLatin1String(IStorageSettings::kLogFolderName));
}

void ClearThread::run() {
    mStop = false;
    const QDir dir(mFolder);
    if (isClearableFolder(mFolder) && dir.exists()) {
        // Without Hidden and System such entries would not be listed and would stay behind.
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (mStop) break;
            // A link is removed itself (unlink), whatever it points to; folders stay.
            if (entry.isSymLink() || (entry.isFile() && !entry.isDir()))
                QFile::remove(entry.absoluteFilePath());
        }
    }
    emit sendClearFinish();
}
