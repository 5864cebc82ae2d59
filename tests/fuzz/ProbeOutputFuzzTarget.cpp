// Fuzz entry of the device probes' output readers: any bytes give records without a crash, one
// OpenVINO record per line piece, and only listed TensorRT capabilities with memory are kept.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>

#include "src/app/hardware/DeviceProbes.h"
#include "src/app/hardware/HardwareCheck.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_probe_output: broken promise: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const QByteArray output(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto devices = parseIntelProbeOutput(output);
    Require(devices.size() == static_cast<size_t>(output.count('\n')) + 1, "one record per line piece");
    for (const auto& device : devices) Require(device.deviceIndex >= -2, "device index in range");

    NvidiaProbeResult result;
    parseNvidiaProbeOutput(output, result);
    for (const auto& device : result.devices) {
        Require(!device.name.empty(), "TensorRT device without a name");
        Require(device.modelKey.rfind("tensorrt861-", 0) == 0, "TensorRT key form");
    }
    for (const auto& info : HardwareCheck::parseTensorRtOutput(output)) {
        Require(!info.devName.isEmpty(), "hardware TensorRT row without a name");
        Require(info.driverVersion >= 11010, "hardware TensorRT row below CUDA 11.1");
    }
    return 0;
}
