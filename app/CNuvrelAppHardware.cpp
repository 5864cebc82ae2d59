// The hardware information dialog run over the collection thread, and the download-all dialog.
#include <QEventLoop>
#include <QPointer>

#include "app/CNuvrelApp.h"
#include "app/hardware/HardwareCheck.h"
#include "interface/CGlobal.h"
#include "ui/MainWindow/HardwareCheckWidget.h"
#include "ui/MainWindow/ModelDownAllDialog.h"

// Collects the facts into locals that the lambdas capture by reference, then shows them in a
// dialog. The function must therefore not return while the thread can still emit, which is why it
// ends with wait.
void CNuvrelApp::runHardwareCheck(bool withParent) {
    QEventLoop loop;
    HardwareCheckWidget::BasicFacts basic;
    std::vector<GPUDeviceInfo> adapters;
    std::vector<TensorRTInfo> devices;
    AIPCInfo npu;
    auto* check = new HardwareCheck();
    // A direct connection runs the lambda in whichever thread emits, so the value is stored before
    // the emit returns. The locals have no lock and rely on that order: all facts have to be
    // written before done is emitted.
    connect(
        check, &HardwareCheck::sig_get_osinfo, check,
        [&](QString name, QString version) {
            basic.osName = name;
            basic.osVersion = version;
        },
        Qt::DirectConnection);
    connect(
        check, &HardwareCheck::sig_get_cpuinfo, check,
        [&](QString name, quint64 speed, quint64 processors) {
            basic.cpuName = name;
            basic.speed = speed;
            basic.processors = processors;
        },
        Qt::DirectConnection);
    connect(
        check, &HardwareCheck::sig_get_memoryinfo, check,
        [&](quint64 total, quint64 free) {
            basic.totalMemory = total;
            basic.freeMemory = free;
        },
        Qt::DirectConnection);
    connect(
        check, &HardwareCheck::sig_get_gpuinfo, check,
        [&](std::vector<GPUDeviceInfo> infos) { adapters = infos; }, Qt::DirectConnection);
    // The signal's bool is dropped; the dialog gets its support flag from the inference
    // environment instead.
    connect(
        check, &HardwareCheck::sig_get_trtdeviceinfo, check,
        [&](bool, std::vector<TensorRTInfo> infos) { devices = infos; }, Qt::DirectConnection);
    connect(
        check, &HardwareCheck::sig_get_aipcinfo, check, [&](AIPCInfo info) { npu = info; },
        Qt::DirectConnection);
    connect(
        check, &HardwareCheck::done, check,
        [&] {
            QPointer<HardwareCheckWidget> dialog = new HardwareCheckWidget(
                basic, adapters, devices, npu, getInferenceEnvironment().tensorRtSupported,
                withParent ? getMainWindow() : nullptr);
            connect(dialog, &HardwareCheckWidget::next, &loop, &QEventLoop::quit);
            dialog->exec();
            // The QPointer turns null if the dialog was destroyed while exec ran, so only a living
            // dialog is scheduled for deletion.
            if (dialog) dialog->deleteLater();
        },
        Qt::DirectConnection);
    check->start(QThread::InheritPriority);
    loop.exec();
    // Destroying a QThread that is still running aborts the program, so the delete has to come
    // after this wait.
    check->wait();
    delete check;
}

void CNuvrelApp::showModelDownloadAll() {
    auto* dialog = new ModelDownAllDialog(getMainWindow());
    const int result = dialog->exec();
    dialog->deleteLater();
    // Only result 0 applies the device name from the settings again, with silent off; any other
    // result leaves the device alone.
    if (result == 0) switchDevice(CGlobal::getInstance()->getAiDeviceName(), false);
}
