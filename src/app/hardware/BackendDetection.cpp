/*
 * Gathers evidence about the machine and combines it into one verdict per engine and device kind.
 * detectBackendSupport first runs both probes, then checks the engine files, and last joins these
 * results with the processor rules; the verdicts are written together at the end. A missing file
 * doesn't end the checks, so the log names every missing one. The constructor fills the gaps in
 * the options first, and the later code relies on its pointers being set.
 */
#include "src/app/hardware/BackendDetection.h"

#include <future>
#include <regex>

#include <QString>

#include "src/app/hardware/AppLog.h"
#include "src/app/hardware/DeviceProbes.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/FileOperations.h"

namespace {

const char* YesNo(bool value) {
    return value ? "Yes" : "No";
}

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

}  // namespace

// The parameter hides the member of the same name and has been moved from, so the body must reach
// the member through this->. The cpu and files pointers are kept, not copied: objects passed by a
// caller must outlive this one.
BackendDetection::BackendDetection(Options options) : options(std::move(options)) {
    if (this->options.programFolder.empty()) this->options.programFolder = diropt::CurrentPath();
    if (!this->options.cpu) this->options.cpu = &detectCpuFeatures();
    if (!this->options.files) this->options.files = &EngineFiles::platform();
}

std::string BackendDetection::pathOf(const std::string& file) const {
    return options.programFolder + "/" + file;
}

// A file system error counts as an absent file, so one unreadable path costs an engine but doesn't
// stop the detection.
bool BackendDetection::present(const std::string& file) const {
    try {
        return FileOperations::Exists(pathOf(file));
    } catch (...) {
        return false;
    }
}

// Only the first record with index -1 decides; without one the rule fails. Processors that are not
// Intel Core pass at once.
bool BackendDetection::cpuRulePasses(const std::vector<ProbeDeviceInfo>& devices) {
    for (const auto& device : devices) {
        if (device.deviceIndex != -1) continue;
        const QString lower = QString::fromStdString(device.name).toLower();
        if (!lower.contains("intel") || !lower.contains("core")) return true;
        // Captures the four or five digits of the model number: "i7-8700" gives 8700 and passes,
        // "i5-4590" gives 4590 and fails, "i7-10700" gives 10700 and passes. An Intel Core name
        // without such a number passes too.
        static const std::regex generation("i[3579]{1}-(\\d{4,5})",
                                           std::regex::ECMAScript | std::regex::icase);
        std::smatch match;
        if (!std::regex_search(device.name, match, generation)) return true;
        return std::stoi(match[1]) >= 6000;
    }
    return false;
}

bool BackendDetection::intelGpuRulePasses(const std::vector<ProbeDeviceInfo>& devices) {
    for (const auto& device : devices)
        if (device.deviceIndex >= 0 && QString::fromStdString(device.name).toLower().contains("intel"))
            return true;
    return false;
}

void BackendDetection::detectBackendSupport(InferenceEnvironment& environment) {
    // The probes are programs of their own that need nothing of each other: run side by side, the
    // start-up waits for the slower one instead of for both in turn (each loads an engine library).
    NvidiaProbeResult nvidia;
    // The probe result starts with the devices already known, since the parser only appends; the
    // whole list is written back after the probe.
    nvidia.devices = environment.tensorRtDevices;
    // The task writes to nvidia by reference, so nothing may read that record until get() has
    // returned. The Intel probe runs meanwhile on the calling thread.
    std::future<void> nvidiaRun = std::async(std::launch::async, [this, &nvidia] {
        queryNvidiaDevices(nvidia, options.programFolder + "/NvidiaProbe", options.probeTimeoutMs);
    });
    std::vector<ProbeDeviceInfo> intel;
    queryIntelDevices(intel, options.programFolder + "/IntelProbe", options.probeTimeoutMs);
    nvidiaRun.get();
    environment.tensorRtDevices = nvidia.devices;
    const bool cpuRule = cpuRulePasses(intel);
    const bool gpuRule = intelGpuRulePasses(intel);

    const EngineFiles& files = *options.files;
    // An empty name is a file the engine library carries on this platform.
    auto has = [&](const std::string& file) {
        return file.empty() ? present(files.openVinoEngine) : present(file);
    };

    bool tensorRtFiles = true;
    for (const auto& file : files.tensorRt) {
        if (present(file)) continue;
        tensorRtFiles = false;
        APP_LOG_INFO("TensorRT not support, Because file(%s) not found.", pathOf(file).c_str());
    }
    bool onnxFiles = true;
    for (const auto& file : files.onnxRuntime) {
        if (present(file)) continue;
        onnxFiles = false;
        APP_LOG_INFO("OnnxRuntime not support, Because file(%s) not found.", pathOf(file).c_str());
    }
    const bool directMl = present(files.directMl);
    if (!directMl)
        APP_LOG_INFO("OnnxRuntime not support, Because file(%s) not found.", pathOf(files.directMl).c_str());

    bool openVinoCommon = true;
    // For an empty name the answer depends on the engine library itself and nothing is logged, as
    // there is no file of its own to name.
    auto check = [&](const std::string& file, const char* what) {
        if (file.empty()) return has(file);
        if (present(file)) return true;
        APP_LOG_INFO("%s not support, Because file(%s) not found.", what, pathOf(file).c_str());
        return false;
    };
    // The &= operator doesn't short-circuit, so each check runs and logs even after an earlier one
    // failed.
    openVinoCommon &= check(files.openVinoEngine, "OpenVINO");
    openVinoCommon &= check(files.openVinoRuntime, "OpenVINO");
    // Kept apart from the common files: a missing CPU plug-in must not take the GPU verdict away,
    // and the same holds the other way round for gpuPlugin.
    const bool cpuPlugin = check(files.openVinoCpuPlugin, "OpenVINO CPU");
    openVinoCommon &= check(files.openVinoOnnxFrontend, "OpenVINO ONNX");
    openVinoCommon &= check(files.openVinoTbb, "OpenVINO TBB");
    const CpuFeatures& cpu = *options.cpu;
    APP_LOG_INFO("OpenVINO ISA Check SSE:%s, SSE2:%s, SSE41:%s, SSE42:%s, AVX:%s, AVX2:%s, AVX512F:%s.",
                 TrueFalse(cpu.sse()), TrueFalse(cpu.sse2()), TrueFalse(cpu.sse41()), TrueFalse(cpu.sse42()),
                 TrueFalse(cpu.avx()), TrueFalse(cpu.avx2()), TrueFalse(cpu.avx512f()));
    const bool gpuPlugin = check(files.openVinoGpuPlugin, "OpenVINO GPU");
    // Called for its log line only; the NPU verdict is false whether or not the plug-in is there.
    check(files.openVinoNpuPlugin, "OpenVINO NPU");

    // Needs a capable verdict, at least one listed device and the full set of files. A capable
    // card with too little memory is not listed by the probe parser, so alone it fails the second
    // condition.
    environment.tensorRtSupported =
        nvidia.tensorRtCapable && !environment.tensorRtDevices.empty() && tensorRtFiles;
    environment.onnxCpuSupported = onnxFiles;
    // DirectML matters to the GPU verdict only; without it the ONNX Runtime can still be offered
    // on the CPU.
    environment.onnxGpuSupported = onnxFiles && directMl;
    environment.openVinoCpuSupported = openVinoCommon && cpuPlugin && cpuRule && cpu.openVinoIsaOk();
    environment.openVinoGpuSupported = openVinoCommon && gpuPlugin && gpuRule;
    environment.openVinoNpuSupported = false;

    APP_LOG_INFO("TensorRT support: %s / %s", YesNo(environment.tensorRtSupported),
                 YesNo(environment.tensorRtSupported));
    APP_LOG_INFO("OnnxRuntime support: %s(CPU) / %s(GPU)", YesNo(environment.onnxCpuSupported),
                 YesNo(environment.onnxGpuSupported));
    APP_LOG_INFO("OpenVINO support: %s(CPU) / %s(GPU) / %s(NPU)", YesNo(environment.openVinoCpuSupported),
                 YesNo(environment.openVinoGpuSupported), YesNo(false));
}
