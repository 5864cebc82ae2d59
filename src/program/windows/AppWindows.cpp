/*
 * Creates the application's windows and dialogs on request, runs the modal ones to their end and
 * passes the outcome back to the application object. The main window can be built early and kept
 * in mPrepared until it is opened; opening builds one on the spot if none is waiting. Dialogs run
 * in nested event loops, so the calls that show them block, and what is needed from a dialog is
 * read before its deferred deletion. The text block methods edit the player panel's block list in
 * place, then refresh the player and announce a block through the application's signal.
 */
#include "src/program/windows/AppWindows.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QPointer>

#include "src/app/app/CNuvrelApp.h"
#include "src/app/hardware/HardwareCheck.h"
#include "src/pipeline/player/IPlayerZELQ.h"
#include "src/app/loadprocess/CLoadProcessWidget.h"
#include "src/windows/mainwindow/CExpProcessWidget.h"
#include "src/windows/mainwindow/HardwareCheckWidget.h"
#include "src/windows/mainwindow/MainWindow.h"
#include "src/windows/mainwindow/ModelDownAllDialog.h"
#include "src/windows/mainwindow/NuvrelPlayerWidget.h"
#include "src/windows/mainwindow/NuvrelProInfo.h"
#include "src/ui/kit/UIStyle.h"
#include "src/foundation/utils/Logging.h"

namespace {

// The texts keep the application object's translation context, where the translations hold them.
QString AppText(const char* text) {
    // The context must match the one in the QT_TRANSLATE_NOOP marks around the literals below, or
    // the lookup finds no translation and returns the source text.
    return QCoreApplication::translate("CNuvrelApp", text);
}

// Delivers what was posted to `root` and the objects under it, and then what that posted in turn
// (a polished scroll area queues its scroll bars' update). An object an event deletes is passed over.
void DeliverPostedEvents(QObject* root) {
    // sendPostedEvents reaches one receiver and not its children, hence the walk over the tree.
    // The second pass lists the children afresh, so it also covers objects made during the first;
    // anything still queued after it waits for the ordinary event loop.
    for (int pass = 0; pass < 2; ++pass) {
        QCoreApplication::sendPostedEvents(root, 0);
        QList<QPointer<QObject>> objects;
        for (QObject* object : root->findChildren<QObject*>()) objects.append(object);
        for (const QPointer<QObject>& object : objects)
            if (object) QCoreApplication::sendPostedEvents(object, 0);
    }
}

}  // namespace

// The effect keys are fixed strings and stay untranslated; only the titles go through AppText, in
// the language installed at the time of the call.
void AppWindows::addPropertyPanels() {
    NuvrelProInfo* panels = NuvrelProInfo::getInstance();
    panels->addEffectUi(QStringLiteral("SuperResolutionAIZELQ_1"),
                        AppText(QT_TRANSLATE_NOOP("CNuvrelApp", "Detail Enhancement")));
    panels->addEffectUi(QStringLiteral("TextEffect"), AppText(QT_TRANSLATE_NOOP("CNuvrelApp", "Text")));
    panels->addEffectUi(QStringLiteral("ImageExif"),
                        AppText(QT_TRANSLATE_NOOP("CNuvrelApp", "Image Prompt")));
    panels->addEffectUi(QStringLiteral("faceEnhancer"),
                        AppText(QT_TRANSLATE_NOOP("CNuvrelApp", "Face Restoration")));
}

AppWindows::~AppWindows() {
    // mPrepared is null once openMainWindow has taken the window, or if something else destroyed
    // it, and deleting null does nothing.
    delete mPrepared.data();
}

void AppWindows::prepareMainWindow() {
    // Without this check a second call would overwrite the pointer and leak the window already
    // waiting.
    if (mPrepared) return;
    mPrepared = new MainWindow(mApp.services());
    // What its widgets posted while they were made (each one's style polish, a queued re-shape of
    // the preview's controls) would otherwise be the event loop's first work once start-up ends,
    // between the end and the window's show: delivered now, while the GL set-up still runs beside.
    DeliverPostedEvents(mPrepared);
}

void AppWindows::openMainWindow() {
    MainWindow* window = mPrepared ? mPrepared.data() : new MainWindow(mApp.services());
    // Cleared so that the destructor cannot delete a window now in use; a later call would make a
    // new one.
    mPrepared = nullptr;
    mApp.setMainWindow(window);
    window->showCenteredMaximized();
}

void AppWindows::runHardwareCheck(bool withParent) {
    QEventLoop loop;
    HardwareCheckWidget::BasicFacts basic;
    std::vector<GPUDeviceInfo> adapters;
    std::vector<TensorRTInfo> devices;
    AIPCInfo npu;
    auto* check = new HardwareCheck();
    // Direct connections run each lambda inside the emit, so whatever was reported before `done`
    // is already stored when `done` builds the dialog. The locals are captured by reference and
    // must outlive the thread, which the wait at the end ensures.
    QObject::connect(
        check, &HardwareCheck::sig_get_osinfo, check,
        [&](QString name, QString version) {
            basic.osName = name;
            basic.osVersion = version;
        },
        Qt::DirectConnection);
    QObject::connect(
        check, &HardwareCheck::sig_get_cpuinfo, check,
        [&](QString name, quint64 speed, quint64 processors) {
            basic.cpuName = name;
            basic.speed = speed;
            basic.processors = processors;
        },
        Qt::DirectConnection);
    QObject::connect(
        check, &HardwareCheck::sig_get_memoryinfo, check,
        [&](quint64 total, quint64 free) {
            basic.totalMemory = total;
            basic.freeMemory = free;
        },
        Qt::DirectConnection);
    QObject::connect(
        check, &HardwareCheck::sig_get_gpuinfo, check,
        [&](std::vector<GPUDeviceInfo> infos) { adapters = infos; }, Qt::DirectConnection);
    QObject::connect(
        check, &HardwareCheck::sig_get_trtdeviceinfo, check,
        [&](bool, std::vector<TensorRTInfo> infos) { devices = infos; }, Qt::DirectConnection);
    QObject::connect(
        check, &HardwareCheck::sig_get_aipcinfo, check, [&](AIPCInfo info) { npu = info; },
        Qt::DirectConnection);
    QObject::connect(
        check, &HardwareCheck::done, check,
        [&] {
            QPointer<HardwareCheckWidget> dialog =
                new HardwareCheckWidget(mApp.services().settings.fonts, basic, adapters, devices, npu,
                                        mApp.getInferenceEnvironment().tensorRtSupported,
                                        withParent ? mApp.getMainWindow() : nullptr);
            QObject::connect(dialog, &HardwareCheckWidget::next, &loop, &QEventLoop::quit);
            QObject::connect(dialog, &HardwareCheckWidget::linkRequested, &mApp, &CNuvrelApp::openLink);
            dialog->exec();
            if (dialog) dialog->deleteLater();
        },
        Qt::DirectConnection);
    check->start(QThread::InheritPriority);
    loop.exec();
    // Destroying a QThread that is still running aborts the program, so the thread is joined
    // before the delete.
    check->wait();
    delete check;
}

void AppWindows::showModelDownloadAll() {
    auto* dialog = new ModelDownAllDialog(mApp.services(), mApp.getMainWindow());
    const int result = dialog->exec();
    dialog->deleteLater();
    // 0 is the value of QDialog::Rejected. The device name held in the settings is then applied
    // again; other results leave the device alone.
    if (result == 0) mApp.switchDevice(mApp.services().settings.models.getAiDeviceName(), false);
}

void AppWindows::runExport(const std::vector<std::shared_ptr<Cell>>& cells, bool single) {
    QWidget* window = mApp.getMainWindow();
    auto* dialog = new CExpProcessWidget(mApp.services(), cells, single, window);
    const int result = dialog->exec();
    // Done for every result while the dialog still exists: the failed files are copied into a
    // local list, which the error window below uses after the dialog's deletion is queued.
    dialog->releaseExporter();
    const QStringList failed = dialog->getFailedFiles();
    dialog->deleteLater();
    // 1 lists the failed files, -1 reports that the export did not start, and other values open
    // nothing. The player is refreshed in each case.
    if (result == 1) {
        auto* list = new CLoadProcessWidget(3, window);
        UIStyle::getInstance()->setBackground(list, QStringLiteral("msgBg"), false);
        // Called by name through the meta-object, so a renamed slot or changed argument types fail
        // at run time, not at compile time. The direct call fills the list before exec shows it.
        QMetaObject::invokeMethod(list, "upErrorFilePath", Qt::DirectConnection, Q_ARG(QStringList, failed),
                                  Q_ARG(bool, false), Q_ARG(int, 0));
        list->exec();
        list->deleteLater();
    } else if (result == -1) {
        mApp.showMessage(QString(),
                         AppText(QT_TRANSLATE_NOOP(
                             "CNuvrelApp", "Export task failed to start, please close and try again.")),
                         AppText(QT_TRANSLATE_NOOP("CNuvrelApp", "Export failed")),
                         {AppText(QT_TRANSLATE_NOOP("CNuvrelApp", "Close"))}, -1, QString(), window);
    }
    if (NuvrelPlayerWidget* player = NuvrelPlayerWidget::of(mApp)) player->playerTryRefresh(true);
}

void AppWindows::addTextBlock() {
    NuvrelPlayerWidget* panel = NuvrelPlayerWidget::of(mApp);
    IPlayerZELQ* player = panel ? panel->getPlayer() : nullptr;
    auto blocks = panel ? panel->getBlocks() : nullptr;
    // Checked before CreateTextBlock, so no block is made that has no list to go into.
    if (!player || !blocks) return;
    BlockPtr block = player->CreateTextBlock();
    if (!block) {
        LOG_WARN("The player made no text block; nothing is added");
        return;
    }
    blocks->push_back(block);
    panel->playerTryRefresh(true);
    emit mApp.sendproCreateRefrush(block);
}

// `block` is taken by value, so this copy keeps the object alive after its list entry is erased.
void AppWindows::removeTextBlock(std::shared_ptr<BlockAttribute> block) {
    NuvrelPlayerWidget* panel = NuvrelPlayerWidget::of(mApp);
    auto blocks = panel ? panel->getBlocks() : nullptr;
    // `blocks` is null whenever `panel` is, so this check also covers the use of `panel` at the
    // end.
    if (!blocks) return;
    // Erases every entry equal to `block`. One that is not in the list changes nothing, yet the
    // signal and the refresh still follow.
    blocks->erase(std::remove(blocks->begin(), blocks->end(), block), blocks->end());
    // From [A, B, C], removing B announces A; removing the sole block announces a null pointer, so
    // receivers must accept one.
    emit mApp.sendproCreateRefrush(blocks->empty() ? BlockPtr() : blocks->front());
    panel->playerTryRefresh(true);
}
