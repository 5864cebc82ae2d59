#pragma once
// The two device probe runners of the start-up detection and their parsers. Both block the
// calling thread while the probe runs, at most the probe time-out.

#include <string>
#include <vector>

#include <QByteArray>

#include "src/app/hardware/ProbeDeviceInfo.h"
#include "src/inference/modelmanager/IModelApplication.h"

// What the NVIDIA probe tells the detection.
struct NvidiaProbeResult {
    // The verdict of the last device line with a name, a capability and a memory size.
    bool tensorRtCapable = false;
    // TensorRT-capable devices (name, "tensorrt861-" + capability text); only ever appended to.
    std::vector<TensorRtDevice> devices;
};

// Runs the OpenVINO probe at `probePath`, logs its output and appends one record per output line
// (an output ending in a line break gives one more, empty record). True when it exited with 0.
bool queryIntelDevices(std::vector<ProbeDeviceInfo>& devices, const std::string& probePath,
                       int timeoutMs = 10000);
// Runs the NVIDIA probe; with exit code 0 logs the output and applies its device lines.
void queryNvidiaDevices(NvidiaProbeResult& result, const std::string& probePath, int timeoutMs = 10000);

// The parsers on their own (tests, and the runners above).
std::vector<ProbeDeviceInfo> parseIntelProbeOutput(const QByteArray& output);
void parseNvidiaProbeOutput(const QByteArray& output, NvidiaProbeResult& result);
// The OpenVINO device name ("CPU", "GPU.1", "NPU") as a device index.
int intelDeviceIndex(const std::string& value);
