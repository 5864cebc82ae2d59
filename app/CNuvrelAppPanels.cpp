// The export run: the export folder's check, then the export dialog of the installed windows.
#include <QDir>
#include <QFile>
#include "app/CNuvrelApp.h"
#include "app/IAppWindows.h"
#include "app/hardware/AppLog.h"

#include "interface/CGlobal.h"
#include "modelmanager/AIModelManager.h"
#include "ui/CMessageBox.h"

void CNuvrelApp::startExport(const std::vector<CellPtr>& cells, bool single) {
    // An installed starter takes over the whole run: neither the folder check nor the message
    // below happens.
    if (mExportStarter) {
        mExportStarter(cells, single);
        return;
    }
    const QString folder = CGlobal::getInstance()->exportSettings().getExpPath();
    if (!isExportFolderUsable(folder)) {
        CMessageBox box(mMainWindow.data(), QString(), true, false, 0);
        box.setDialogSize(560, 240);
        box.setMsgText(
            tr("Export image failed!"),
            tr("Unable to write the file to the specified directory. The directory does not exist or "
               "the program lacks sufficient permissions."));
        box.setMsgIcon(QStringLiteral(":/res/svg/errormsgIco.svg"));
        box.setButtons({tr("Close")}, -1);
        box.exec();
        return;
    }
    if (mWindows) mWindows->runExport(cells, single);
}

// An empty path is refused and a missing folder is created along with its parents, so the check
// can change the disk. An existing folder counts as usable only if a file can really be opened in
// it for writing.
bool CNuvrelApp::isExportFolderUsable(const QString& folder) {
    if (folder.isEmpty()) return false;
    QDir dir(folder);
    if (!dir.exists()) return QDir().mkpath(folder);
    QFile probe(ExportSettings::getPicturePath(folder, QStringLiteral("test")));
    if (!probe.open(QIODevice::ReadWrite)) return false;
    probe.close();
    probe.remove();
    return true;
}

// False comes back in one case only: fast export is off and the "super_resolution" entry has
// platform 3. A missing manager object or a missing entry counts as ready.
bool CNuvrelApp::prepareExport() {
    if (CGlobal::getInstance()->exportSettings().getFastExportImg()) return true;
    AIModelManager* models = getAIModelManager();
    if (!models) return true;
    // This is a local object, so the iterator found in it stays valid up to the return.
    const auto managers = models->getModelManagers();
    const auto it = managers.find("super_resolution");
    return it == managers.end() || it->second.platform != 3;
}
