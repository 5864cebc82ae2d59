#pragma once
// The hardware check of an update chain: runs its probe programs (mModules) one after another
// and posts a record for every CPU, GPU and TensorRT-capable device line they print. Only
// absolute paths inside the allowed folder (default the program's folder) are started; each
// probe has a time-out after which it is killed and contributes nothing; Stop kills the running
// probe and skips the rest. The run always succeeds.

#include <atomic>
#include <sys/types.h>

#include <QByteArray>

#include "src/base/update/UpdateTask.h"

class HardwareCheckTask : public UpdateTask {
    Q_OBJECT
public:
    HardwareCheckTask(const QString& name, const QString& next, int operation, bool first, QObject* parent = nullptr);
    ~HardwareCheckTask() override;

    void Run() override;
    void Stop() override;

    // Parsers of one output line; false when the line gives no record.
    static bool ParseCpuLine(const QByteArray& line, CPUInfo* info);
    static bool ParseGpuLine(const QByteArray& line, GPUInfo* info);
    static bool ParseDeviceLine(const QByteArray& line, TensorRTInfo* info);

    QString mAllowedFolder;        // empty: the program's folder
    int mProbeTimeoutMs = 30000;
    int mPauseMs = 1000;           // after each reported record

private:
    std::atomic<pid_t> mProbePid{0};
    std::atomic<bool> mStopped{false};
};
