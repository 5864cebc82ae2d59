#pragma once
// Decides at start-up which inference engines may be loaded and on which device kinds: runs the
// NVIDIA and OpenVINO probes, tests the processor's instruction sets and the engine files in
// the program's folder, writes the verdicts into the environment and logs why each is what it is.
// The two probes run at the same time.

#include <string>
#include <vector>

#include "src/app/hardware/CpuFeatures.h"
#include "src/app/hardware/InferenceEnvironment.h"
#include "src/app/hardware/ProbeDeviceInfo.h"
#include "src/inference/imageai/EngineFiles.h"

class BackendDetection {
public:
    struct Options {
        std::string programFolder;  // empty: the folder of the running program
        int probeTimeoutMs = 10000;
        const CpuFeatures* cpu = nullptr;    // null: this processor
        const EngineFiles* files = nullptr;  // null: this platform's table
    };

    explicit BackendDetection(Options options);
    BackendDetection() : BackendDetection(Options()) {}

    // Fills the six verdicts and appends the TensorRT devices.
    void detectBackendSupport(InferenceEnvironment& environment);

    // The OpenVINO CPU rule over the probe's first CPU record (older Intel Core generations fail).
    static bool cpuRulePasses(const std::vector<ProbeDeviceInfo>& devices);
    // Any probe GPU whose name names Intel.
    static bool intelGpuRulePasses(const std::vector<ProbeDeviceInfo>& devices);

private:
    bool present(const std::string& file) const;
    std::string pathOf(const std::string& file) const;

    Options options;
};
