/*
 * Runs the two probe programs and turns their text output into device records. Both outputs are
 * lines of tab-separated fields, each starting with a prefix that tells what follows; unknown
 * fields are ignored. The Intel parser records every line as it stands, while the NVIDIA parser
 * judges each device and keeps those fit for TensorRT. The runners share no state, so they may run
 * on different threads as long as each has its own result object.
 */
#include "src/app/hardware/DeviceProbes.h"

#include <cmath>
#include <limits>

#include <QList>
#include <QString>
#include <QStringList>

#include "src/app/hardware/AppLog.h"
#include "src/app/hardware/ProbeProcess.h"

namespace {

std::string Trimmed(const QByteArray& bytes) {
    return QString::fromLocal8Bit(bytes).trimmed().toStdString();
}

// The length passed must match the prefix tested by the caller, 7 for "driver:"; the text after it
// is kept untrimmed.
std::string Rest(const QByteArray& field, int prefixLength) {
    return QString::fromLocal8Bit(field.mid(prefixLength)).toStdString();
}

}  // namespace

// Examples: "GPU.1" gives 1, while "GPU" and "GPU.x" both give 0. A name that fits none of the
// three kinds is treated as the CPU.
int intelDeviceIndex(const std::string& value) {
    const QString lower = QString::fromStdString(value).toLower();
    if (lower.contains("cpu")) return -1;
    if (lower.contains("gpu")) {
        const QStringList parts = QString::fromStdString(value).split('.');
        if (parts.size() < 2) return 0;
        bool ok = false;
        const int number = parts[1].toInt(&ok);
        // A GPU number is never negative; -1 and -2 name the CPU and the NPU.
        return ok && number >= 0 ? number : 0;
    }
    if (lower.contains("npu")) return -2;
    return -1;
}

// A record is added even for a line without a known field, which then holds the defaults. Numbers
// that can't be read become 0.
std::vector<ProbeDeviceInfo> parseIntelProbeOutput(const QByteArray& output) {
    std::vector<ProbeDeviceInfo> devices;
    for (const QByteArray& piece : ProbeProcess::splitLines(output)) {
        ProbeDeviceInfo info;
        for (const QByteArray& field : piece.split('\t')) {
            if (field.startsWith("driver:")) {
                info.driver = Rest(field, 7);
            } else if (field.startsWith("DevId:")) {
                info.deviceIndex = intelDeviceIndex(Rest(field, 6));
            } else if (field.startsWith("DevLuid:")) {
                info.luid = Rest(field, 8);
            } else if (field.startsWith("DevName:")) {
                info.name = Trimmed(field.mid(8));
            } else if (field.startsWith("DevType:")) {
                info.type = Rest(field, 8);
            } else if (field.startsWith("Precision:")) {
                info.precision = Rest(field, 10);
            } else if (field.startsWith("GPUMem:")) {
                bool ok = false;
                const qulonglong value = field.mid(7).toULongLong(&ok, 10);
                info.gpuMemory = ok ? value : 0;
            } else if (field.startsWith("ExecUnits:")) {
                bool ok = false;
                const int value = field.mid(10).toInt(&ok, 10);
                info.execUnits = ok ? value : 0;
            } else if (field.startsWith("Ver:")) {
                info.version = Rest(field, 4);
            }
        }
        devices.push_back(std::move(info));
    }
    return devices;
}

// A line with the fields DevName:X, ComputeCapability:8.6 and TotalGPUMemory:8589934592 gives 8192
// MiB, sets the capable verdict and appends X with "tensorrt861-8.6".
void parseNvidiaProbeOutput(const QByteArray& output, NvidiaProbeResult& result) {
    static const float kCapabilities[] = {6.1F, 7.5F, 8.6F, 8.9F};
    for (const QByteArray& line : ProbeProcess::splitLines(output)) {
        if (!line.startsWith("DevName")) continue;
        std::string name;
        float capability = 0.0F;
        std::string capabilityText;
        uint64_t memoryMiB = 0;
        for (const QByteArray& field : line.split('\t')) {
            if (field.startsWith("DevName:")) {
                name = QString::fromUtf8(field.mid(8)).toStdString();
            } else if (field.startsWith("ComputeCapability:")) {
                bool ok = false;
                const float value = field.mid(18).toFloat(&ok);
                capability = ok ? value : 0.0F;
                capabilityText = field.mid(18).toStdString();
            } else if (field.startsWith("TotalGPUMemory:")) {
                bool ok = false;
                const qulonglong bytes = field.mid(15).toULongLong(&ok, 10);
                memoryMiB = ok ? bytes >> 20 : 0;
            }
        }
        // An incomplete line is passed over and leaves the verdict of the lines before it
        // standing.
        if (name.empty() || std::fabs(capability) <= 0.00001F || memoryMiB == 0) continue;
        result.tensorRtCapable = true;
        bool listed = false;
        for (float known : kCapabilities)
            if (std::fabs(capability - known) <= std::numeric_limits<float>::epsilon()) listed = true;
        // Each complete line sets the verdict anew, so the last one decides. An unlisted
        // capability turns it to false but removes no device appended earlier.
        if (!listed) {
            result.tensorRtCapable = false;
        } else if (memoryMiB >= 3000) {
            result.devices.push_back({name, "tensorrt861-" + capabilityText});
        }
    }
}

// Output is parsed even when the probe failed with an exit code, so records may have been added
// although the result is false.
bool queryIntelDevices(std::vector<ProbeDeviceInfo>& devices, const std::string& probePath, int timeoutMs) {
    const ProbeProcess::Result run = ProbeProcess::run(probePath, timeoutMs);
    // A probe that was killed at the time-out contributes nothing at all.
    if (run.timedOut) return false;
    APP_LOG_INFO("IntelProbe.exe:\n%s", ProbeProcess::normalised(run.output).c_str());
    for (auto& device : parseIntelProbeOutput(run.output)) devices.push_back(std::move(device));
    return run.started && run.exitCode == 0;
}

void queryNvidiaDevices(NvidiaProbeResult& result, const std::string& probePath, int timeoutMs) {
    const ProbeProcess::Result run = ProbeProcess::run(probePath, timeoutMs);
    // Stricter than the Intel runner: any failure leaves the result exactly as it was passed in,
    // including the devices already in it.
    if (!run.started || run.timedOut || run.exitCode != 0) return;
    APP_LOG_INFO("NvidiaProbe.exe:\n%s", ProbeProcess::normalised(run.output).c_str());
    parseNvidiaProbeOutput(run.output, result);
}
