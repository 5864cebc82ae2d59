/*
 * Checks which inference backends a machine is judged able to run, from three inputs the tests
 * control: engine files in a temporary folder, the output and exit code of two probe scripts, and
 * a processor record. Tests on a made-up machine build a Machine from the probe texts, add files,
 * call detect() and compare the verdicts and log lines. The processor name rules and the
 * instruction set rule are also called directly, without a folder. One test leaves Machine aside
 * and runs against the build's own folder and the processor it is running on.
 */
#include <gtest/gtest.h>

#include "HardwareTestSupport.h"
#include "src/app/hardware/BackendDetection.h"
#include "src/app/hardware/CpuFeatures.h"

namespace {

// A processor record with the given instruction sets.
CpuFeatures Cpu(bool avx2, bool avx512f) {
    // Bit positions follow CPUID: leaf 1 EDX 25 and 26 are SSE and SSE2, ECX 19, 20 and 28 are
    // SSE4.1, SSE4.2 and AVX, and leaf 7 EBX 5 and 16 are AVX2 and AVX-512F. The leaf 1 bits are
    // set whatever the arguments, so records differ in the two flags alone.
    CpuFeatures cpu;
    cpu.leaf1Edx = 1u << 25 | 1u << 26;
    cpu.leaf1Ecx = 1u << 19 | 1u << 20 | 1u << 28;
    if (avx2) cpu.leaf7Ebx |= 1u << 5;
    if (avx512f) cpu.leaf7Ebx |= 1u << 16;
    return cpu;
}

// Tests that want a verdict to fail for some other reason create all of these first, so that no
// missing file can explain the result.
const char* kAllFiles[] = {"libNvidiaEngine.so",   "libcudart.so.11.0", "libnvinfer.so.8",
                           "libDirectMlEngine.so", "libonnxruntime.so", "libDirectML.so",
                           "libIntelEngine.so"};

struct Machine {
    hwtest::TempFolder folder;
    // This default passes the OpenVINO instruction set rule. Tests may overwrite it between two
    // detect() calls, since each call hands over the current record.
    CpuFeatures cpu = Cpu(true, false);

    Machine(const std::string& intelOutput, const std::string& nvidiaOutput, int nvidiaExit = 0) {
        // The text becomes the format string of a single-quoted shell printf, which turns \t, \r
        // and \n into real characters. It must therefore hold no single quote and no percent sign.
        folder.script("IntelProbe", "printf '" + intelOutput + "'");
        // The devices are printed before the exit, so a non-zero nvidiaExit gives a probe with
        // readable output that still failed.
        folder.script("NvidiaProbe", "printf '" + nvidiaOutput + "'\nexit " + std::to_string(nvidiaExit));
    }
    void files(std::initializer_list<const char*> names) {
        // One byte of content is enough, because the expected verdicts depend on the file being
        // there and not on loading it.
        for (const char* name : names) folder.file(name, "x");
    }
    void allFiles() {
        for (const char* name : kAllFiles) folder.file(name, "x");
    }
    InferenceEnvironment detect() {
        BackendDetection::Options options;
        options.programFolder = folder.path;
        options.probeTimeoutMs = 5000;
        // Only the address is passed, and the member outlives the detection object created below.
        options.cpu = &cpu;
        InferenceEnvironment environment;
        BackendDetection(options).detectBackendSupport(environment);
        return environment;
    }
};

// The doubled backslashes keep the escapes as text in C++, leaving them for the script's printf to
// expand.
const std::string kIntelCpu = "driver:openvino\\tDevId:CPU\\tDevName:AMD Ryzen 7 5800X\\r\\n";
const std::string kRtx =
    "DevName:RTX 3070\\tCUDADriverVer:12040\\tComputeCapability:8.6\\tTotalGPUMemory:8589934592\\t\\r\\n";

}  // namespace

// The Intel names sit on both sides of a generation limit: 5200U fails and 6200U passes. The 10700
// must count as generation 10, since its first digit alone would put it below the 4790. Ultra and
// AMD names carry no such number and pass, and the last name shows that letter case does not
// matter.
TEST(CpuRule, ProcessorNames) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Intel(R) Core(TM) i7-4790 CPU @ 3.60GHz", false},
        {"Intel(R) Core(TM) i7-10700 CPU @ 2.90GHz", true},
        {"Intel(R) Core(TM) i5-5200U CPU @ 2.20GHz", false},
        {"Intel(R) Core(TM) i5-6200U CPU @ 2.30GHz", true},
        {"Intel(R) Core(TM) Ultra 7 155H", true},
        {"AMD Ryzen 7 5800X 8-Core Processor", true},
        {"intel core I3-2100", false},
    };
    for (const auto& [name, passes] : cases) {
        ProbeDeviceInfo cpu;
        // Index -1 marks the processor's record. The rules look at the index as well as the name,
        // as the GPU checks below show.
        cpu.deviceIndex = -1;
        cpu.name = name;
        EXPECT_EQ(BackendDetection::cpuRulePasses({cpu}), passes) << name;
    }
    // With no record at all the rule fails instead of passing by default.
    EXPECT_FALSE(BackendDetection::cpuRulePasses({}));
    ProbeDeviceInfo gpu;
    gpu.deviceIndex = 0;
    gpu.name = "Intel(R) Iris(R) Xe Graphics";
    EXPECT_FALSE(BackendDetection::cpuRulePasses({gpu}));
    EXPECT_TRUE(BackendDetection::intelGpuRulePasses({gpu}));
    // The same name with index -2 is neither processor nor GPU, so a negative index is enough to
    // fail the GPU rule.
    gpu.deviceIndex = -2;
    EXPECT_FALSE(BackendDetection::intelGpuRulePasses({gpu}));
}

TEST(CpuFeatureRecord, InstructionSetRules) {
    EXPECT_TRUE(Cpu(true, false).openVinoIsaOk());
    EXPECT_FALSE(Cpu(true, true).openVinoIsaOk());
    EXPECT_FALSE(Cpu(false, false).openVinoIsaOk());
    CpuFeatures noSse42 = Cpu(true, false);
    // Clears SSE4.2 alone; AVX2 is still set, so the rule has to check the older sets on their
    // own.
    noSse42.leaf1Ecx &= ~(1u << 20);
    EXPECT_FALSE(noSse42.openVinoIsaOk());
    // The record of this processor reads like one: a vendor and leaves up to the highest.
    const CpuFeatures& self = detectCpuFeatures();
    EXPECT_FALSE(self.vendor.empty());
    // Leaves are numbered from 0, so a highest leaf of 13 means 14 entries.
    EXPECT_EQ(self.standardLeaves.size(), self.highestStandardLeaf + 1);
    EXPECT_TRUE(self.sse2());  // every x86-64 processor has it
}

TEST(BackendDetection, EveryFileAndProbePresent) {
    Machine machine(kIntelCpu, kRtx);
    machine.allFiles();
    hwtest::CapturedLog log;
    const InferenceEnvironment environment = machine.detect();
    EXPECT_TRUE(environment.tensorRtSupported);
    EXPECT_TRUE(environment.onnxCpuSupported);
    EXPECT_TRUE(environment.onnxGpuSupported);
    EXPECT_TRUE(environment.openVinoCpuSupported);  // an AMD processor with AVX2 and no AVX-512F
    EXPECT_FALSE(environment.openVinoGpuSupported);
    EXPECT_FALSE(environment.openVinoNpuSupported);
    ASSERT_EQ(environment.tensorRtDevices.size(), 1u);
    EXPECT_TRUE(log.has("TensorRT support: Yes / Yes"));
    EXPECT_TRUE(log.has("OnnxRuntime support: Yes(CPU) / Yes(GPU)"));
    EXPECT_TRUE(log.has("OpenVINO support: Yes(CPU) / No(GPU) / No(NPU)"));
    EXPECT_TRUE(
        log.has("OpenVINO ISA Check SSE:True, SSE2:True, SSE41:True, SSE42:True, AVX:True, AVX2:True, "
                "AVX512F:False."));
    // With nothing missing, no reason line may be logged at all.
    EXPECT_FALSE(log.hasPart("not support, Because"));
}

TEST(BackendDetection, VerdictsFollowTheMissingPieces) {
    {
        // Without AVX2, or with AVX-512F, never OpenVINO on the CPU.
        Machine machine(kIntelCpu, kRtx);
        machine.allFiles();
        machine.cpu = Cpu(false, false);
        EXPECT_FALSE(machine.detect().openVinoCpuSupported);
        machine.cpu = Cpu(true, true);
        EXPECT_FALSE(machine.detect().openVinoCpuSupported);
    }
    {
        // A failing NVIDIA probe: no TensorRT even with every file.
        Machine machine(kIntelCpu, kRtx, 1);
        machine.allFiles();
        const auto environment = machine.detect();
        EXPECT_FALSE(environment.tensorRtSupported);
        EXPECT_TRUE(environment.tensorRtDevices.empty());
    }
    {
        // The OpenVINO probe's error line: no CPU record, so no OpenVINO.
        Machine machine("Error:openvino init failed\\r\\n", kRtx);
        machine.allFiles();
        const auto environment = machine.detect();
        EXPECT_FALSE(environment.openVinoCpuSupported);
        EXPECT_FALSE(environment.openVinoGpuSupported);
    }
    {
        // Missing ONNX Runtime: both ONNX verdicts false; missing DirectML: only the GPU one.
        Machine machine(kIntelCpu, kRtx);
        // Just the two DirectML files exist here, so each of the three backends has a missing file
        // to name in the log.
        machine.files({"libDirectMlEngine.so", "libDirectML.so"});
        hwtest::CapturedLog log;
        auto environment = machine.detect();
        EXPECT_FALSE(environment.onnxCpuSupported);
        EXPECT_FALSE(environment.onnxGpuSupported);
        EXPECT_TRUE(log.has("OnnxRuntime not support, Because file(" + machine.folder.path +
                            "/libonnxruntime.so) not found."));
        EXPECT_TRUE(log.has("TensorRT not support, Because file(" + machine.folder.path +
                            "/libNvidiaEngine.so) not found."));
        EXPECT_TRUE(log.has("OpenVINO not support, Because file(" + machine.folder.path +
                            "/libIntelEngine.so) not found."));
        // The same folder now gets ONNX Runtime and loses DirectML, which must flip the CPU
        // verdict and leave the GPU one false.
        machine.files({"libonnxruntime.so"});
        std::filesystem::remove(machine.folder.path + "/libDirectML.so");
        environment = machine.detect();
        EXPECT_TRUE(environment.onnxCpuSupported);
        EXPECT_FALSE(environment.onnxGpuSupported);
    }
    {
        // An Intel GPU in the probe and the engine present: OpenVINO on the GPU; an old Core fails the CPU.
        Machine machine(
            "driver:openvino\\tDevId:CPU\\tDevName:Intel(R) Core(TM) i7-4790\\r\\n"
            "driver:openvino\\tDevId:GPU\\tDevName:Intel(R) HD Graphics 4600\\r\\n",
            "");
        machine.files({"libIntelEngine.so"});
        const auto environment = machine.detect();
        EXPECT_FALSE(environment.openVinoCpuSupported);
        EXPECT_TRUE(environment.openVinoGpuSupported);
        EXPECT_FALSE(environment.openVinoNpuSupported);
    }
}

TEST(BackendDetection, TheRealProgramFolder) {
    hwtest::CapturedLog log;
    BackendDetection::Options options;
    // No processor record is set in the options, so the verdict comes from the real one. The
    // folder must hold the ONNX engine and the Intel probe, but neither the NVIDIA engine nor
    // DirectML.
    options.programFolder = PM_TEST_BIN_DIR;
    InferenceEnvironment environment;
    BackendDetection(options).detectBackendSupport(environment);
    const std::string bin = PM_TEST_BIN_DIR;
    EXPECT_TRUE(environment.onnxCpuSupported);
    EXPECT_FALSE(environment.onnxGpuSupported);
    EXPECT_FALSE(environment.tensorRtSupported);
    EXPECT_TRUE(log.has("TensorRT not support, Because file(" + bin + "/libNvidiaEngine.so) not found."));
    EXPECT_TRUE(log.has("OnnxRuntime not support, Because file(" + bin + "/libDirectML.so) not found."));
    EXPECT_TRUE(log.has("TensorRT support: No / No"));
    EXPECT_TRUE(log.has("OnnxRuntime support: Yes(CPU) / No(GPU)"));
    // Our OpenVINO layer lists the CPU, so the verdict follows this processor's instruction sets.
    const bool openVino = detectCpuFeatures().openVinoIsaOk();
    EXPECT_EQ(environment.openVinoCpuSupported, openVino);
    EXPECT_TRUE(
        log.has(std::string("OpenVINO support: ") + (openVino ? "Yes" : "No") + "(CPU) / No(GPU) / No(NPU)"));
    // Matches only the start of the record, since the device name that follows differs between
    // machines.
    EXPECT_TRUE(log.hasPart("IntelProbe.exe:\ndriver:openvino\tDevId:CPU"));
    for (auto& record : log.all()) {
        if (record.message.find("support") != std::string::npos) {
            EXPECT_EQ(record.file, "cnuvrelapp");
        }
    }
}

TEST(BackendDetection, TheProbesRunSideBySide) {
    // Each probe answers only once it has seen the other one started: run in turn, the first one
    // gives up and its devices are missing.
    Machine machine(kIntelCpu, kRtx);
    machine.allFiles();
    // $0 is the script's own path, so each probe waits for a marker named after itself, which the
    // other one creates. The 100 rounds of 0.05 s take about 5 s, close to the 5000 ms timeout in
    // detect(), so a probe that waits in vain fails one way or the other.
    const std::string wait =
        "for i in $(seq 1 100); do [ -e \"$0.other\" ] && break; sleep 0.05; done\n"
        "[ -e \"$0.other\" ] || exit 3\n";
    const std::string intel = machine.folder.path + "/IntelProbe";
    const std::string nvidia = machine.folder.path + "/NvidiaProbe";
    // Replaces the script written by the constructor. The touch has to come before the wait, or
    // both probes would wait for each other until they gave up.
    machine.folder.script("IntelProbe",
                          "touch '" + nvidia + ".other'\n" + wait + "printf '" + kIntelCpu + "'");
    machine.folder.script("NvidiaProbe", "touch '" + intel + ".other'\n" + wait + "printf '" + kRtx + "'");
    const InferenceEnvironment environment = machine.detect();
    ASSERT_EQ(environment.tensorRtDevices.size(), 1u);
    EXPECT_TRUE(environment.tensorRtSupported);
    EXPECT_TRUE(environment.openVinoCpuSupported);  // the Intel probe's processor record was read
}
