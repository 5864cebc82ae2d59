// The application's links to the main window's player panel and the export run.
#include <QDir>
#include <QFile>
#include "app/CNuvrelApp.h"
#include "app/hardware/AppLog.h"

#include "interface/CGlobal.h"
#include "modelmanager/AIModelManager.h"
#include "ui/CMessageBox.h"
#include "ui/LoadProcess/CLoadProcessWidget.h"
#include "ui/MainWindow/CExpProcessWidget.h"
#include "ui/MainWindow/NuvrelPlayerWidget.h"
#include "ui/UIStyle.h"

NuvrelPlayerWidget* CNuvrelApp::getPlayerWidget() const {
    return static_cast<NuvrelPlayerWidget*>(mPlayerWidget.data());
}

void CNuvrelApp::setPlayerWidget(NuvrelPlayerWidget* widget) {
    mPlayerWidget = widget;
}

void CNuvrelApp::startExport(const std::vector<CellPtr>& cells, bool single) {
    if (mExportStarter) {
        mExportStarter(cells, single);
        return;
    }
    const QString folder = CGlobal::getInstance()->getExpPath();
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
    auto* dialog = new CExpProcessWidget(cells, single, mMainWindow.data());
    const int result = dialog->exec();
    dialog->releaseExporter();
    const QStringList failed = dialog->getFailedFiles();
    dialog->deleteLater();
    if (result == 1) {
        auto* list = new CLoadProcessWidget(3, mMainWindow.data());
        UIStyle::getInstance()->setBackground(list, QStringLiteral("msgBg"), false);
        QMetaObject::invokeMethod(list, "upErrorFilePath", Qt::DirectConnection, Q_ARG(QStringList, failed),
                                  Q_ARG(bool, false), Q_ARG(int, 0));
        list->exec();
        list->deleteLater();
    } else if (result == -1) {
        showMessage(QString(), tr("Export task failed to start, please close and try again."),
                    tr("Export failed"), {tr("Close")}, -1, QString(), mMainWindow.data());
    }
    if (NuvrelPlayerWidget* player = getPlayerWidget()) player->playerTryRefresh(true);
}

bool CNuvrelApp::isExportFolderUsable(const QString& folder) {
    if (folder.isEmpty()) return false;
    QDir dir(folder);
    if (!dir.exists()) return QDir().mkpath(folder);
    QFile probe(CGlobal::getPicturePath(folder, QStringLiteral("test")));
    if (!probe.open(QIODevice::ReadWrite)) return false;
    probe.close();
    probe.remove();
    return true;
}

bool CNuvrelApp::prepareExport() {
    if (CGlobal::getInstance()->getFastExportImg()) return true;
    AIModelManager* models = getAIModelManager();
    if (!models) return true;
    const auto managers = models->getModelManagers();
    const auto it = managers.find("super_resolution");
    return it == managers.end() || it->second.platform != 3;
}
