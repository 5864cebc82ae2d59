/*
 * Checks paths before handing the work to Qt's file classes or to DesktopServices, and keeps no
 * state between calls. Opening a folder and writing a text file both start with ensureDir, so a
 * folder that cannot be made ends them with false before anything is opened or written. Version
 * and size texts are worked out here from plain numbers.
 */
#include "src/app/services/SystemHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include "src/platform/desktop/DesktopServices.h"
#include "src/foundation/utils/Logging.h"

bool SystemHelpers::shutdownComputer() {
    return DesktopServices::Current()->requestPowerOff();
}

bool SystemHelpers::showInExplorer(const QString& file) {
    if (file.isEmpty() || !QFileInfo::exists(file)) return false;
    return DesktopServices::Current()->showItems({QDir::cleanPath(file)});
}

void SystemHelpers::showFilesInExplorer(const QString& folder, const QString& first, const QString& second) {
    auto inFolder = [&](const QString& item) {
        // An absolute item ignores `folder`; a relative one is joined to it, so "a.png" in "/out"
        // becomes "/out/a.png".
        return QFileInfo(item).isAbsolute() ? QDir::cleanPath(item) : QDir(folder).filePath(item);
    };
    DesktopServices::Current()->showItems({inFolder(first), inFolder(second)});
}

bool SystemHelpers::openFolder(const QString& folder) {
    if (folder.isEmpty()) return false;
    if (!ensureDir(folder)) return false;
    // The path is made absolute first because fromLocalFile would turn a relative one into a
    // relative URL.
    return DesktopServices::Current()->openUrl(
        QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())));
}

bool SystemHelpers::ensureDir(const QString& folder) {
    if (folder.isEmpty()) return false;
    // mkpath also makes the missing parents; it fails when a regular file already has this name.
    if (QFileInfo(folder).isDir()) return true;
    return QDir().mkpath(folder);
}

bool SystemHelpers::isFolderWritable(const QString& folder) {
    if (folder.isEmpty()) return false;
    const QFileInfo info(folder);
    // exists() follows links, so a link to a missing target looks absent; isSymLink keeps it from
    // being treated as a folder to create.
    if (!info.exists() && !info.isSymLink()) return QDir().mkpath(folder);
    QString probe = folder + "/text";
    // The probe must be a name nobody uses, dangling links included, because it is removed with
    // all its content afterwards. With "text" and "text_0" taken, the probe becomes "text_1".
    for (int n = 0; QFileInfo::exists(probe) || QFileInfo(probe).isSymLink(); ++n) {
        if (n >= 1000) {
            LOG_WARN("No free probe name in %s", qPrintable(folder));
            return false;
        }
        probe = folder + QString("/text_%1").arg(n);
    }
    // Actually making a folder is the test, so the answer does not rest on permission flags; a
    // path that is a regular file fails here too.
    if (!QDir().mkdir(probe)) return false;
    QDir(probe).removeRecursively();
    return true;
}

void SystemHelpers::clearFolderFiles(const QString& folder) {
    if (folder.isEmpty()) return;
    const QString clean = QDir::cleanPath(folder);
    // cleanPath has dropped a trailing slash, without which fileName() would be empty and the
    // cache folder itself refused.
    if (QFileInfo(clean).fileName() != kImageCacheFolderName) {
        LOG_WARN("Not clearing %s: only the image cache folder is cleared", qPrintable(clean));
        return;
    }
    QDir dir(clean);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        // A link is removed itself, never what it points to.
        if (!QFile::remove(entry.absoluteFilePath()))
            LOG_WARN("Cannot delete %s", qPrintable(entry.absoluteFilePath()));
    }
}

QString SystemHelpers::getOpenFileName(const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(nullptr, caption, folder, filter);
}

QStringList SystemHelpers::getOpenFileNames(const QString& caption, const QString& folder,
                                            const QString& filter) {
    return QFileDialog::getOpenFileNames(nullptr, caption, folder, filter);
}

QString SystemHelpers::getExistingDirectory(const QString& caption, const QString& folder) {
    // Passing ReadOnly replaces Qt's default option, ShowDirsOnly, rather than adding to it.
    return QFileDialog::getExistingDirectory(nullptr, caption, folder, QFileDialog::ReadOnly);
}

int SystemHelpers::compareVersion(const QString& version, QString& current) {
    int appMajor = 1;
    int appMinor = 0;
    const QString appVersion = QCoreApplication::applicationVersion();
    if (!appVersion.isEmpty()) {
        const QStringList parts = appVersion.split('.');
        if (parts.size() >= 2) {
            appMajor = parts.at(0).toInt();
            appMinor = parts.at(1).toInt();
            current = parts.at(0) + "." + parts.at(1);
        }
    }
    // `current` must be filled before this test, as equal texts end here without any parsing.
    if (version == current) return 0;
    int major = 1;
    int minor = 0;
    const QStringList parts = version.split('.');
    if (parts.size() == 2) {
        major = parts.at(0).toInt();
        minor = parts.at(1).toInt();
    }
    // Newer means a greater major number, or the same major with a greater minor number.
    if (major > appMajor || (major == appMajor && minor > appMinor)) return 1;
    return 2;
}

bool SystemHelpers::writeTextFile(const QString& content, const QString& folder, const QString& fileName) {
    if (!ensureDir(folder)) return false;
    // A reader never sees half a file: the new content replaces the old one only when complete.
    QSaveFile file(folder + "/" + fileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(content.toUtf8());
    return file.commit();
}

QString SystemHelpers::formatFileSize(uint64_t size, int decimals) {
    // Its translations were made under the settings object's context, where it used to live.
    const QString unknown = QCoreApplication::translate("CGlobal", "Unknown");
    if (size == 0) return unknown;
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(size);
    int index = 0;
    // 1536 bytes are divided once, giving 1.5 and "1.50KB" with two decimals; exactly 1024 bytes
    // are not divided and stay in B. Index 5 lies past the last unit, so it must never reach the
    // table.
    while (value > 1024.0) {
        if (index == 5) return unknown;
        value /= 1024.0;
        ++index;
    }
    if (index == 5) return unknown;
    return QString::number(value, 'f', decimals) + units[index];
}

int SystemHelpers::clampInt(int value, int minimum, int maximum) {
    if (value > maximum) return maximum;
    if (value < minimum) return minimum;
    return value;
}
