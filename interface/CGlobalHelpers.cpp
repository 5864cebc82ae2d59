// CGlobal: folders, interface helpers, recent colours, version comparison and the upgrade notice.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "interface/CGlobal.h"

#include "app/context/IAppContext.h"
#include "app/hardware/AdapterQueries.h"
#include "app/services/SystemHelpers.h"
#include "interface/CLanguage.h"
#include "platform/component/CBaseButton.h"

// saveBanner and writeTextFile call this before they write and give up when it returns false.
bool CGlobal::ensureDir(const QString& folder) {
    return SystemHelpers::ensureDir(folder);
}

bool CGlobal::isFolderWritable(const QString& folder) {
    return SystemHelpers::isFolderWritable(folder);
}

bool CGlobal::clearFolderFiles(const QString& folder) {
    if (folder.isEmpty()) return false;
    // Cleaning comes before the name test: a trailing slash would make fileName() empty, and a
    // path ending in ".." would hide which folder is really meant.
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    // The last component must match the name exactly and be an existing folder; otherwise nothing
    // is deleted.
    if (QFileInfo(clean).fileName() != QLatin1String(kImageTempName) || !QFileInfo(clean).isDir())
        return false;
    SystemHelpers::clearFolderFiles(clean);
    // True means that the folder was accepted; the outcome of the single deletions is not
    // reported.
    return true;
}

std::vector<DmlAdapterInfo> CGlobal::getDmlDevices(bool withMemory) {
    // Uses the application's own query object when a context exists. Otherwise a temporary one
    // serves this single call, so the function also works without a context.
    if (IAppContext* app = IAppContext::current()) return app->adapterQueries().getDmlDevices(withMemory);
    return AdapterQueries().getDmlDevices(withMemory);
}

std::vector<DmlAdapterInfo> CGlobal::enumDxgiAdapters() {
    if (IAppContext* app = IAppContext::current()) return app->adapterQueries().enumDxgiAdapters();
    return AdapterQueries().enumDxgiAdapters();
}

bool CGlobal::shutdownComputer() {
    return SystemHelpers::shutdownComputer();
}

bool CGlobal::showInExplorer(const QString& file) {
    return SystemHelpers::showInExplorer(file);
}

void CGlobal::showFilesInExplorer(const QString& folder, const QString& first, const QString& second) {
    SystemHelpers::showFilesInExplorer(folder, first, second);
}

bool CGlobal::openFolder(const QString& folder) {
    return SystemHelpers::openFolder(folder);
}

QString CGlobal::getOpenFileName(const QString& caption, const QString& folder, const QString& filter) {
    return SystemHelpers::getOpenFileName(caption, folder, filter);
}

QStringList CGlobal::getOpenFileNames(const QString& caption, const QString& folder, const QString& filter) {
    return SystemHelpers::getOpenFileNames(caption, folder, filter);
}

QString CGlobal::getExistingDirectory(const QString& caption, const QString& folder) {
    return SystemHelpers::getExistingDirectory(caption, folder);
}

QString CGlobal::getFontFamily() {
    // The family is looked up from the current language at each call, so a caller that keeps the
    // result has to ask again after a language change.
    return FontFamilies::getFontFamily(CLanguage::getInstance()->getLang());
}

QString CGlobal::getScrollBarStyleSheet(int width, int minHandleHeight, const QString& background) {
    // Each arg() fills the lowest-numbered placeholder left, so the calls must stay in this order:
    // width, smallest handle height, corner radius, background. The radius is half the width in
    // whole numbers: 9 gives 4. The background comes last, so a percent sign in it is not taken
    // for a placeholder by a later call. The add-line and sub-line parts get zero size, which
    // hides the arrow buttons.
    return QString(
               "QScrollBar:vertical {width:%1px;padding-top:0px;padding-bottom:0px;margin:0px,0px,0px,0px;"
               "background: %4;}QScrollBar::handle:vertical {width:%1px;min-height:%2px;"
               "background:rgb(102,102,102);border-radius:%3px;}QScrollBar::handle:vertical:hover "
               "{width:%1px;min-height:%2px;background:rgb(255,255,255);}QScrollBar::handle:vertical:pressed "
               "{width:%1px;min-height:%2px;background:rgb(155,155,155);}QScrollBar::add-page:vertical,"
               "QScrollBar::sub-page:vertical {background:%4;}QScrollBar::sub-line:vertical "
               "{height:0px;width:0px;subcontrol-position:top;}QScrollBar::add-line:vertical "
               "{height:0px;width:0px;subcontrol-position:bottom;}")
        .arg(width)
        .arg(minHandleHeight)
        .arg(width / 2)
        .arg(background);
}

void CGlobal::setDefaultButtonColors(CBaseButton* button) {
    if (!button) return;
    button->setBtnBgColor(QColor(5, 116, 232), QColor(9, 157, 239), QColor(1, 100, 197), QColor(62, 62, 63),
                          true);
}

// Keeps the list free of duplicates and within kMaxRecentColors, with the colour just added at the
// front. A colour already listed trades places with the first one while the rest stay put: adding
// C to A, B, C gives C, B, A.
void CGlobal::addRecentColor(const QColor& color) {
    const int index = mRecentColors.indexOf(color);
    if (index >= 0) {
        mRecentColors.swapItemsAt(0, index);
        return;
    }
    // Makes room before inserting, so a full list loses its last entry and keeps its size.
    if (mRecentColors.size() >= kMaxRecentColors) mRecentColors.removeLast();
    mRecentColors.prepend(color);
}

// Gives the size in the largest fitting unit, or the translated "Unknown" for 0 and for sizes
// beyond the table. For example, 5242880 is divided twice to 5, so index 2 and two decimals give
// "5.00MB".
QString CGlobal::formatFileSize(uint64_t size, int decimals) {
    const QString unknown = QCoreApplication::translate("CGlobal", "Unknown");
    if (size == 0) return unknown;
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(size);
    int index = 0;
    // The comparison is strict: 1024 bytes stay "1024" in B, and 1025 is the first size shown in
    // KB.
    while (value > 1024.0) {
        if (index == 5) return unknown;
        value /= 1024.0;
        ++index;
    }
    // Index 5 lies one past the last unit. Anything above 1024 TB ends up there and must not reach
    // units[index].
    if (index == 5) return unknown;
    return QString::number(value, 'f', decimals) + units[index];
}

int CGlobal::clampInt(int value, int minimum, int maximum) {
    // With limits 1 and 10, 12 gives 10 and 0 gives 1; a value equal to a limit comes back
    // unchanged.
    if (value > maximum) return maximum;
    if (value < minimum) return minimum;
    return value;
}

// Compares a version text with the application's major and minor numbers. The current parameter is
// an output: it receives the application's "major.minor" text, but keeps the caller's value when
// the application version has fewer than two parts, in which case the application counts as 1.0.
int CGlobal::compareVersion(const QString& version, QString& current) {
    int appMajor = 1;
    int appMinor = 0;
    const QString appVersion = QCoreApplication::applicationVersion();
    if (!appVersion.isEmpty()) {
        const QStringList parts = appVersion.split('.');
        if (parts.size() >= 2) {
            appMajor = parts.at(0).toInt();
            appMinor = parts.at(1).toInt();
            // Further parts are dropped: an application version of 2.1.5 gives "2.1".
            current = parts.at(0) + "." + parts.at(1);
        }
    }
    // Equality is decided on the text, before any numbers are read: "2.01" against "2.1" is not 0
    // but falls through to 2.
    if (version == current) return 0;
    int major = 1;
    int minor = 0;
    const QStringList parts = version.split('.');
    // Only a text of exactly two parts is read as numbers; any other keeps the 1.0 set above.
    // Comparing numbers makes 2.10 newer than 2.9, which a comparison of the texts would not.
    if (parts.size() == 2) {
        major = parts.at(0).toInt();
        minor = parts.at(1).toInt();
    }
    // Newer means a greater major number, or the same major with a greater minor number.
    if (major > appMajor || (major == appMajor && minor > appMinor)) return 1;
    return 2;
}

namespace {

// Saves the banner as <data>/<name>; the path in "/" form, or empty when there is none.
QString saveBanner(const QByteArray& data, const QString& folder, const QString& name) {
    QImage image;
    // Decoding comes first, so empty or unreadable data creates neither a folder nor a file.
    if (data.isEmpty() || !image.loadFromData(data)) return QString();
    if (!CGlobal::ensureDir(folder)) return QString();
    const QString path = QDir::fromNativeSeparators(folder + "/" + name);
    // The picture is encoded again as PNG, whatever format the data came in, so it fits the .png
    // names the callers pass.
    return image.save(path, "PNG", 100) ? path : QString();
}

}  // namespace

// Writes upgrade.json with up to two independent sections, one for the forced and one for the
// ordinary upgrade. A section is included only when compareVersion gives 1, so an equal or older
// version adds nothing. A banner that cannot be saved leaves an empty path in its section, and the
// notice is still written.
void CGlobal::writeUpgradeNotice(const UpgradeVersionInfo& info) {
    const QString folder = dataFolder();
    QJsonObject outer;
    QString current;
    if (compareVersion(info.forceVersion, current) == 1) {
        QJsonObject force;
        force.insert("forceVer", info.forceVersion);
        force.insert("forceTie", info.forceTitle);
        force.insert("forceUrl", info.forceUrl);
        force.insert("forceImg", saveBanner(info.forceImage, folder, "force.png"));
        // The messages become one string: "a" and "b" are stored as "a^&|b". A reader has to split
        // at the same mark, so it must not change on one side only.
        force.insert("forceInfo", info.forceMessages.join("^&|"));
        outer.insert("forceInfo", force);
    }
    if (compareVersion(info.upgradeVersion, current) == 1) {
        QJsonObject upgrade;
        upgrade.insert("upgradeVer", info.upgradeVersion);
        upgrade.insert("upgradeTie", info.upgradeTitle);
        upgrade.insert("upgradeUrl", info.upgradeUrl);
        upgrade.insert("upgradeImg", saveBanner(info.upgradeImage, folder, "upgrade.png"));
        upgrade.insert("upMsgInfo", info.upgradeMessages.join("^&|"));
        outer.insert("upgradeInfo", upgrade);
    }
    // With no newer version the file is written empty, without even "{}", which clears a notice
    // left by an earlier call. Writing comes after the banners are saved, so the paths in the text
    // name files already in place.
    const QString text = outer.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(outer).toJson());
    writeTextFile(text, folder, "upgrade.json");
}

bool CGlobal::writeTextFile(const QString& content, const QString& folder, const QString& fileName) {
    if (!ensureDir(folder)) return false;
    // A reader never sees half a file: the new content replaces the old one only when complete.
    QSaveFile file(folder + "/" + fileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The result needs no check here: QSaveFile remembers a write error, and commit() then returns
    // false and leaves the old file as it was.
    file.write(content.toUtf8());
    return file.commit();
}
