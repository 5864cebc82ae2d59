/*
 * A worker thread gathers facts about the machine one source after another and posts each result
 * back as a queued signal. The operating system, processor and memory results go out only when
 * their source can be read, while the adapter list, the TensorRT devices, the NPU record and the
 * final signal are posted without such a condition. The TensorRT list comes from a child program
 * whose text output is parsed into records here. The paths, the adapter source and the time-out
 * are plain fields without a lock, so they have to be set before the thread starts.
 */
#include "src/app/hardware/HardwareCheck.h"

#include <cmath>
#include <fstream>
#include <limits>

#include <QDate>

#include "src/app/hardware/ProbeProcess.h"
#include "src/app/hardware/SystemFacts.h"
#include "src/platform/adapters/IAdapterSource.h"
#include "src/foundation/utils/DirectroyOperations.h"

// A queued call copies its arguments into an event, which needs their types registered under the
// names used in Q_ARG. Without these registrations the calls that carry the records would not be
// delivered.
HardwareCheck::HardwareCheck(QObject* parent) : QThread(parent) {
    qRegisterMetaType<GPUDeviceInfo>("GPUDeviceInfo");
    qRegisterMetaType<std::vector<GPUDeviceInfo>>("std::vector<GPUDeviceInfo>");
    qRegisterMetaType<TensorRTInfo>("TensorRTInfo");
    qRegisterMetaType<std::vector<TensorRTInfo>>("std::vector<TensorRTInfo>");
    qRegisterMetaType<AIPCInfo>("AIPCInfo");
}

// Joins the thread while the fields that run() reads still exist. This can block for as long as a
// probe in progress is allowed to take.
HardwareCheck::~HardwareCheck() {
    wait();
}

// Month comes first: "31-12-2024" has no month 31, fails to parse and is returned as it came.
QString HardwareCheck::isoDriverDate(const QString& date) {
    const QDate parsed = QDate::fromString(date, "M-d-yyyy");
    return parsed.isValid() ? parsed.toString("yyyy-MM-dd") : date;
}

// Reads one device from each line that starts with "DevName", as tab-separated "Key:value" fields
// in no required order. Other lines, such as merged error output, are skipped, and unknown fields
// are ignored.
std::vector<TensorRTInfo> HardwareCheck::parseTensorRtOutput(const QByteArray& output) {
    static const float kCapabilities[] = {6.1F, 7.5F, 8.6F, 8.9F};
    std::vector<TensorRTInfo> devices;
    if (output.isEmpty() || output.startsWith("Error")) return devices;
    for (const QByteArray& line : ProbeProcess::splitLines(output)) {
        if (!line.startsWith("DevName")) continue;
        TensorRTInfo info;
        uint64_t bytes = 0;
        // Each mid() offset is the length of its key with the colon, 8 for "DevName:". A number
        // that fails to parse becomes zero, which the test after the loop rejects.
        for (const QByteArray& field : line.split('\t')) {
            bool ok = false;
            if (field.startsWith("DevName:")) {
                info.devName = QString::fromLocal8Bit(field.mid(8));
            } else if (field.startsWith("CUDADriverVer:")) {
                const qulonglong value = field.mid(14).toULongLong(&ok);
                info.driverVersion = ok ? value : 0;
            } else if (field.startsWith("ComputeCapability:")) {
                const float value = field.mid(18).toFloat(&ok);
                info.computeCapability = ok ? value : 0.0F;
            } else if (field.startsWith("TotalGPUMemory:")) {
                const qulonglong value = field.mid(15).toULongLong(&ok);
                bytes = ok ? value : 0;
            }
        }
        // Bytes to MiB: 8589934592 >> 20 gives 8192.
        info.totalMemory = bytes >> 20;
        bool listed = false;
        // Floats of this size lie further apart than epsilon, so this amounts to an exact match:
        // "8.6" is listed, "8.61" is not.
        for (float known : kCapabilities)
            if (std::fabs(info.computeCapability - known) <= std::numeric_limits<float>::epsilon())
                listed = true;
        if (!info.devName.isEmpty() && info.driverVersion >= 11010 && listed && bytes != 0)
            devices.push_back(info);
    }
    return devices;
}

void HardwareCheck::run() {
    std::string name;
    std::string version;
    if (SystemFacts::osRelease(&name, &version, osReleasePath))
        QMetaObject::invokeMethod(this, "sig_get_osinfo", Qt::QueuedConnection,
                                  Q_ARG(QString, QString::fromStdString(name)),
                                  Q_ARG(QString, QString::fromStdString(version)));

    if (std::ifstream(cpuinfoPath).good())
        QMetaObject::invokeMethod(
            this, "sig_get_cpuinfo", Qt::QueuedConnection,
            Q_ARG(QString, QString::fromStdString(SystemFacts::processorName(cpuinfoPath))),
            Q_ARG(quint64, SystemFacts::processorMhz(cpuinfoPath)),
            Q_ARG(quint64, SystemFacts::logicalProcessors()));

    uint64_t total = 0;
    uint64_t available = 0;
    if (SystemFacts::physicalMemory(&total, &available))
        QMetaObject::invokeMethod(this, "sig_get_memoryinfo", Qt::QueuedConnection, Q_ARG(quint64, total),
                                  Q_ARG(quint64, available));

    std::vector<GPUDeviceInfo> gpus;
    const std::shared_ptr<IAdapterSource> source = adapters ? adapters : IAdapterSource::Create();
    for (const auto& record : source->driverRecords()) {
        // An adapter without both memory figures is left out, as one DXGI does not list.
        if (record.dedicatedMemory == 0 || record.sharedMemory == 0) continue;
        GPUDeviceInfo info;
        info.name = QString::fromStdString(record.description);
        info.provider = QString::fromStdString(record.provider);
        info.driverVersion = QString::fromStdString(record.driverVersion);
        info.driverDate = isoDriverDate(QString::fromStdString(record.driverDate));
        info.dedicatedMemory = record.dedicatedMemory;
        info.sharedMemory = record.sharedMemory;
        gpus.push_back(info);
    }
    QMetaObject::invokeMethod(this, "sig_get_gpuinfo", Qt::QueuedConnection,
                              Q_ARG(std::vector<GPUDeviceInfo>, gpus));

    const std::string folder = programFolder.empty() ? diropt::CurrentPath() : programFolder;
    // Blocks this thread until the probe ends or times out. The folder must be absolute, or the
    // probe is not started and the device list stays empty.
    const ProbeProcess::Result probe = ProbeProcess::run(folder + "/NvidiaProbe", probeTimeoutMs);
    const std::vector<TensorRTInfo> devices =
        probe.started && !probe.timedOut ? parseTensorRtOutput(probe.output) : std::vector<TensorRTInfo>();
    QMetaObject::invokeMethod(this, "sig_get_trtdeviceinfo", Qt::QueuedConnection,
                              Q_ARG(bool, !devices.empty()), Q_ARG(std::vector<TensorRTInfo>, devices));

    QMetaObject::invokeMethod(this, "sig_get_aipcinfo", Qt::QueuedConnection, Q_ARG(AIPCInfo, AIPCInfo()));
    QMetaObject::invokeMethod(this, "done", Qt::QueuedConnection);
}
