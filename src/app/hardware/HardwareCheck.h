#pragma once
// The worker that gathers what the hardware information dialog shows: the operating system,
// processor, physical memory, display adapters with their drivers, the CUDA devices that qualify
// for TensorRT (from NvidiaProbe, started by absolute path with a time-out) and the NPU record.
// Each result is posted to the object's own (main) thread as a queued signal, in a fixed order,
// `done` last; every source is optional.

#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QThread>

#include "src/app/hardware/AIPCInfo.h"
#include "src/app/hardware/GPUDeviceInfo.h"
#include "src/base/update/TensorRTInfo.h"

Q_DECLARE_METATYPE(std::vector<TensorRTInfo>)

class IAdapterSource;

class HardwareCheck : public QThread {
    Q_OBJECT
public:
    explicit HardwareCheck(QObject* parent = nullptr);
    ~HardwareCheck() override;

    // Where the facts come from (tests point them at made-up files and programs).
    std::string programFolder;  // empty: the running program's folder
    std::string osReleasePath = "/etc/os-release";
    std::string cpuinfoPath = "/proc/cpuinfo";
    std::shared_ptr<IAdapterSource> adapters;  // null: the process's source
    int probeTimeoutMs = 10000;

    // The TensorRT devices of the probe's output (total memory in MiB, as the record keeps it).
    static std::vector<TensorRTInfo> parseTensorRtOutput(const QByteArray& output);
    // "3-7-2024" gives "2024-03-07"; anything that is not a month-day-year date stays.
    static QString isoDriverDate(const QString& date);

signals:
    void sig_get_osinfo(QString osName, QString osVer);
    void sig_get_cpuinfo(QString processorName, quint64 speed, quint64 numberofprocessor);
    void sig_get_memoryinfo(quint64 total, quint64 free);
    void sig_get_gpuinfo(std::vector<GPUDeviceInfo> infos);
    void sig_get_trtdeviceinfo(bool canruntrt, std::vector<TensorRTInfo> infos);
    void sig_get_aipcinfo(AIPCInfo info);
    void done();

protected:
    void run() override;
};
