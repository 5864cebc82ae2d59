/*
 * Runs external probe programs one by one and turns the tab-separated lines they print into CPU,
 * GPU and device records. Run waits for a probe to end, picks a parser by the start of each line
 * and posts every accepted record to the thread this object lives in. Stop may come from another
 * thread: it shares the atomic mStopped and mProbePid with Run, which is how it reaches a probe
 * that Run is blocked on.
 */
#include "src/base/update/HardwareCheckTask.h"

#include <signal.h>

#include <chrono>
#include <cmath>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "src/foundation/utils/Logging.h"

namespace {

// Gives 0 for anything but a plain decimal number ("12 MB", a negative value, an overflow). The
// parsers count 0 as missing, so one malformed number rejects its record.
uint64_t Number(const QByteArray& text) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 10);
    return ok ? value : 0;
}

// Whether `path` is an absolute path whose real location lies inside `folder`.
bool InsideFolder(const QString& path, const QString& folder) {
    if (!QDir::isAbsolutePath(path)) return false;
    // canonicalFilePath resolves symbolic links and "..", and is empty for a path that does not
    // exist, so a link inside the folder that points elsewhere fails the test.
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString base = QFileInfo(folder).canonicalFilePath();
    // The added "/" keeps a sibling out: for the base "/opt/app", "/opt/app2/probe" does not
    // match.
    return !real.isEmpty() && !base.isEmpty() && real.startsWith(base + "/");
}

}  // namespace

HardwareCheckTask::HardwareCheckTask(const QString& name, const QString& next, int operation, bool first,
                                     QObject* parent)
    : UpdateTask(name, next, operation, first, parent) {}

HardwareCheckTask::~HardwareCheckTask() {
    // Kills a running probe first; otherwise the join could last until that probe's time-out.
    Stop();
    StopAndJoin();
}

void HardwareCheckTask::Stop() {
    // The order matters: this sets mStopped and then reads the pid, while Run stores the pid and
    // then reads mStopped. However the two interleave, at least one of them sees the other's write
    // and kills the probe.
    mStopped = true;
    const pid_t pid = mProbePid.load();
    if (pid > 0) ::kill(pid, SIGKILL);
    UpdateTask::Stop();
}

bool HardwareCheckTask::ParseCpuLine(const QByteArray& line, CPUInfo* info) {
    *info = CPUInfo();
    // Fields after the first may come in any order, unknown ones are ignored and a repeated one
    // overwrites the earlier. "MemrySize:" has to match the probe's output letter by letter, and
    // each mid() offset is the length of its prefix.
    for (const QByteArray& field : line.split('\t')) {
        if (field.startsWith("CPU:")) info->cpuName = QString::fromUtf8(field.mid(4));
        else if (field.startsWith("CPUSpeed:")) info->cpuSpeed = Number(field.mid(9));
        else if (field.startsWith("MemrySize:")) info->memorySize = Number(field.mid(10));
    }
    return !info->cpuName.isEmpty() && info->cpuSpeed != 0 && info->memorySize != 0;
}

bool HardwareCheckTask::ParseGpuLine(const QByteArray& line, GPUInfo* info) {
    *info = GPUInfo();
    for (const QByteArray& field : line.split('\t')) {
        if (field.startsWith("GPUName:")) info->gpuName = QString::fromUtf8(field.mid(8));
        else if (field.startsWith("GPUMemory:")) info->gpuMemory = Number(field.mid(10));
        else if (field.startsWith("GPUSharedMemory:")) info->gpuSharedMemory = Number(field.mid(16));
    }
    // A record without shared memory is rejected as well, since all three values are required.
    return !info->gpuName.isEmpty() && info->gpuMemory != 0 && info->gpuSharedMemory != 0;
}

bool HardwareCheckTask::ParseDeviceLine(const QByteArray& line, TensorRTInfo* info) {
    *info = TensorRTInfo();
    for (const QByteArray& field : line.split('\t')) {
        if (field.startsWith("DevName:")) {
            info->devName = QString::fromUtf8(field.mid(8));
        } else if (field.startsWith("CUDADriverVer:")) {
            info->driverVersion = Number(field.mid(14));
        } else if (field.startsWith("ComputeCapability:")) {
            bool ok = false;
            const float value = field.mid(18).toFloat(&ok);
            info->computeCapability = ok ? value : 0.0F;
        } else if (field.startsWith("TotalGPUMemory:")) {
            // The shift turns bytes into units of 2^20: 8589934592 becomes 8192. Anything below
            // 1048576 becomes 0 and rejects the record.
            info->totalMemory = Number(field.mid(15)) >> 20;
        }
    }
    bool capable = false;
    // Neighbouring floats near these values lie further apart than the tolerance, so this amounts
    // to equality: "8.60" matches 8.6, while 8.0 or 8.7 does not. A new capability has to be added
    // to the list to be accepted.
    for (const float known : {6.1F, 7.5F, 8.6F, 8.9F})
        capable |= std::fabs(info->computeCapability - known) <= 1.1920929e-07F;
    return !info->devName.isEmpty() && info->driverVersion >= 11010 && capable && info->totalMemory != 0;
}

void HardwareCheckTask::Run() {
    mFinished = false;
    mStopped = false;
    const QString allowed = mAllowedFolder.isEmpty() ? QCoreApplication::applicationDirPath() : mAllowedFolder;
    const auto pause = [this]() {
        // Sleeps in slices of 10 ms, so a Stop cuts the pause short instead of waiting out
        // mPauseMs.
        for (int waited = 0; waited < mPauseMs && !mStopped; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    for (const QByteArray& module : mModules) {
        if (mStopped) break;
        const QString program = QString::fromUtf8(module);
        if (!InsideFolder(program, allowed)) {
            LOG_WARN("hardware probe %s is not inside %s, skipped", module.constData(), allowed.toUtf8().constData());
            continue;
        }
        QProcess probe;
        probe.start(program, {});
        if (!probe.waitForStarted(mProbeTimeoutMs)) continue;
        mProbePid = static_cast<pid_t>(probe.processId());
        // Catches a Stop that came after the start but before mProbePid was stored and so found no
        // pid to kill.
        if (mStopped) ::kill(mProbePid.load(), SIGKILL);
        const bool ended = probe.waitForFinished(mProbeTimeoutMs);
        // Cleared as soon as the wait is over: once the process is reaped the system may give its
        // pid to another one, which a later Stop must not hit.
        mProbePid = 0;
        if (!ended) {
            LOG_WARN("hardware probe %s did not end in time, killed", module.constData());
            probe.kill();
            probe.waitForFinished(1000);
            continue;
        }
        // Output counts only after a normal exit with code 0; what a killed or crashed probe had
        // printed is dropped.
        if (mStopped || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) continue;
        for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
            if (line.startsWith("CPU:")) {
                CPUInfo info;
                if (!ParseCpuLine(line, &info)) continue;
                // The lambda holds its own copy of the record because info is gone by the time it
                // runs. With this as context, a call still queued when the task is destroyed is
                // discarded.
                QMetaObject::invokeMethod(this, [this, info]() { emit sig_get_cpuinfo(info); }, Qt::QueuedConnection);
                pause();
            } else if (line.startsWith("GPUName:")) {
                GPUInfo info;
                if (!ParseGpuLine(line, &info)) continue;
                QMetaObject::invokeMethod(this, [this, info]() { emit sig_get_gpuinfo(info); }, Qt::QueuedConnection);
                pause();
            } else if (line.startsWith("DevName")) {
                TensorRTInfo info;
                if (!ParseDeviceLine(line, &info)) continue;
                QMetaObject::invokeMethod(this, [this, info]() { emit sig_get_trtinfo(info); }, Qt::QueuedConnection);
                pause();
            }
        }
    }
    mFinished = true;
}
