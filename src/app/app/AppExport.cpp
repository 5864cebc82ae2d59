// The export run: the export folder's check, then the export dialog of the installed windows.
#include "src/app/app/AppExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWidget>

#include "src/app/app/IAppWindows.h"
#include "src/app/services/AppServiceSlots.h"
#include "src/app/services/IAppModels.h"
#include "src/app/settings/CGlobal.h"
#include "src/inference/modelmanager/AIModelManager.h"
#include "src/ui/kit/CMessageBox.h"

namespace {
// The message's texts keep the translation context they were written in.
QString appText(const char* text) {
    // Translated at the moment of the call, so the text follows the language in use then. The
    // context must equal the one in the QT_TRANSLATE_NOOP marks below, or the lookup fails and the
    // English source text is returned.
    return QCoreApplication::translate("CNuvrelApp", text);
}
}  // namespace

AppExport::AppExport(IAppModels& models, AppServiceSlots& serviceSlots, Hooks hooks)
    : mModels(models), mSlots(serviceSlots), mHooks(std::move(hooks)) {}

// Ends in one of three ways: the starter takes the call, the folder message is shown and nothing
// is exported, or the windows' dialog runs. The starter comes first, so with one set neither the
// folder nor the windows are touched.
void AppExport::startExport(const std::vector<std::shared_ptr<Cell>>& cells, bool single) {
    if (mExportStarter) {
        mExportStarter(cells, single);
        return;
    }
    const QString folder = CGlobal::getInstance()->exportSettings().getExpPath();
    if (!isExportFolderUsable(folder)) {
        // Both an unset hook and a hook that returns null give a null parent, and the message is
        // still shown.
        CMessageBox box(mHooks.mainWindow ? mHooks.mainWindow() : nullptr, QString(), true, false, 0);
        box.setDialogSize(560, 240);
        box.setMsgText(
            appText(QT_TRANSLATE_NOOP("CNuvrelApp", "Export image failed!")),
            appText(QT_TRANSLATE_NOOP(
                "CNuvrelApp",
                "Unable to write the file to the specified directory. The directory does not exist or "
                "the program lacks sufficient permissions.")));
        box.setMsgIcon(QStringLiteral(":/res/svg/errormsgIco.svg"));
        box.setButtons({appText(QT_TRANSLATE_NOOP("CNuvrelApp", "Close"))}, -1);
        box.exec();
        return;
    }
    // Without a windows hook, or while it returns null, the call ends here without a message.
    if (IAppWindows* windows = mHooks.windows ? mHooks.windows() : nullptr) windows->runExport(cells, single);
}

bool AppExport::isExportFolderUsable(const QString& folder) {
    // Has to come before QDir, which reads an empty path as the current directory.
    if (folder.isEmpty()) return false;
    QDir dir(folder);
    // A missing folder is created with its parents, and success in that is the answer; the probe
    // below is for folders that already existed.
    if (!dir.exists()) return QDir().mkpath(folder);
    // An existing folder may still refuse writing, which opening a file in it brings to light.
    QFile probe(ExportSettings::getPicturePath(folder, QStringLiteral("test")));
    if (!probe.open(QIODevice::ReadWrite)) return false;
    probe.close();
    probe.remove();
    return true;
}

// The answer is false in one case: fast export is off, a model manager exists, and its
// "super_resolution" entry has platform 3. With platform 1, without such an entry or without a
// manager it is true. find is used so that asking adds no entry.
bool AppExport::prepareExport() {
    if (CGlobal::getInstance()->exportSettings().getFastExportImg()) return true;
    AIModelManager* models = mModels.getAIModelManager();
    if (!models) return true;
    const auto managers = models->getModelManagers();
    const auto it = managers.find("super_resolution");
    return it == managers.end() || it->second.platform != 3;
}

void AppExport::setTaskbarProgress(int value, int maximum) {
    mSlots.setTaskbarProgress(value, maximum);
}

void AppExport::setTaskbarState(int state) {
    mSlots.setTaskbarState(state);
}

void AppExport::showMinimized() {
    if (QWidget* window = mHooks.mainWindow ? mHooks.mainWindow() : nullptr) window->showMinimized();
}
