/*
 * Checks how text printed by the Intel and NVIDIA probe programs becomes device records. The
 * parser tests hand tab-separated lines straight to parseIntelProbeOutput and
 * parseNvidiaProbeOutput. The ProbeRunner tests write shell scripts into a temporary folder and
 * run them through queryIntelDevices and queryNvidiaDevices, which brings in the exit code, the
 * time-out, the environment and the log. The Intel parser returns a new list, while the NVIDIA one
 * adds to a result the caller owns.
 */
#include <signal.h>

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "HardwareTestSupport.h"
#include "src/app/hardware/DeviceProbes.h"
#include "src/app/hardware/ProbeProcess.h"

namespace {

// Builds one record as tab-separated key:value fields closed by CR LF. The arguments go in
// unaltered, so a test can pass padded names or bad numbers; LUID, type, precision and version are
// fixed, and the expectations below repeat those literals.
QByteArray IntelLine(const std::string& id, const std::string& name, const std::string& mem = "0",
                     const std::string& units = "0") {
    return QByteArray::fromStdString("driver:openvino\tDevId:" + id + "\tDevLuid:ab12\tDevName:" + name +
                                     "\tDevType:integrated\tPrecision:FP32 FP16\tGPUMem:" + mem +
                                     "\tExecUnits:" + units + "\tVer:3.0\r\n");
}

}  // namespace

TEST(IntelProbeParser, DeviceIndexOfEveryDevIdForm) {
    // The number after the dot is the index, in either letter case. A bare GPU, a suffix that is
    // no number and a negative one all give 0, while NPU gives -2 and the other names -1.
    const std::vector<std::pair<std::string, int>> cases = {
        {"GPU.1", 1}, {"GPU", 0}, {"NPU", -2}, {"CPU", -1}, {"HETERO", -1}, {"GPU.x", 0}, {"gpu.3", 3}, {"GPU.-2", 0}};
    for (const auto& [value, index] : cases) {
        // The line ends in a break, so an empty record follows the device; hence the check for at
        // least one record and not exactly one.
        const auto devices = parseIntelProbeOutput(IntelLine(value, "dev"));
        ASSERT_GE(devices.size(), 1u) << value;
        EXPECT_EQ(devices[0].deviceIndex, index) << value;
    }
}

TEST(IntelProbeParser, FieldsTrimmedNumbersAndTheTrailingEmptyRecord) {
    QByteArray output = IntelLine("CPU", "  Intel(R) Core(TM) i7-10700  ", "0", "16");
    // 4294967296 is 2^32, one more than 32 bits hold, so a narrowed memory value would come out as
    // 0. The unit count is no number and has to read as 0.
    output += IntelLine("GPU.0", "Intel(R) UHD Graphics", "4294967296", "not-a-number");
    const auto devices = parseIntelProbeOutput(output);
    ASSERT_EQ(devices.size(), 3u);  // two lines and the piece after the last line break
    EXPECT_EQ(devices[0].driver, "openvino");
    EXPECT_EQ(devices[0].name, "Intel(R) Core(TM) i7-10700");
    EXPECT_EQ(devices[0].luid, "ab12");
    EXPECT_EQ(devices[0].type, "integrated");
    EXPECT_EQ(devices[0].precision, "FP32 FP16");
    EXPECT_EQ(devices[0].execUnits, 16);
    EXPECT_EQ(devices[0].version, "3.0");
    EXPECT_EQ(devices[1].deviceIndex, 0);
    EXPECT_EQ(devices[1].gpuMemory, 4294967296ull);
    EXPECT_EQ(devices[1].execUnits, 0);
    // The empty record has the same index as GPU.0, so the index can't tell them apart; only the
    // empty name does.
    EXPECT_EQ(devices[2].deviceIndex, 0);
    EXPECT_TRUE(devices[2].name.empty());
    EXPECT_TRUE(devices[2].driver.empty());
    // An error line is a record with no name either.
    const auto error = parseIntelProbeOutput("Error:openvino init failed\r\n");
    ASSERT_EQ(error.size(), 2u);
    EXPECT_TRUE(error[0].name.empty());
    EXPECT_EQ(error[0].deviceIndex, 0);
}

TEST(IntelProbeParser, CrLfAndLfGiveTheSameRecords) {
    const QByteArray crlf = IntelLine("CPU", "A") + IntelLine("GPU.1", "B") + IntelLine("NPU", "C");
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    const auto a = parseIntelProbeOutput(crlf);
    const auto b = parseIntelProbeOutput(lf);
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].deviceIndex, b[i].deviceIndex);
        // The version is the last field of a line, so a carriage return left behind by the split
        // would show up here.
        EXPECT_EQ(a[i].version, b[i].version);
    }
}

namespace {

// Unlike the Intel line, this one has a tab before the line break, which leaves an empty last
// field for the parser to cope with.
QByteArray NvidiaLine(const std::string& name, const std::string& capability, const std::string& bytes) {
    return QByteArray::fromStdString("DevName:" + name + "\tCUDADriverVer:12040\tComputeCapability:" +
                                     capability + "\tTotalGPUMemory:" + bytes + "\tFreeGPUMemory:1000\t\r\n");
}

}  // namespace

TEST(NvidiaProbeParser, CapabilityAndMemoryRules) {
    struct Case {
        QByteArray output;
        bool flag;
        std::vector<std::string> keys;
    };
    // The flag and the device list follow different rules. A 2147483648-byte card sets the flag
    // but is not listed, and a 5.2 card after a good one clears the flag while the good one stays
    // listed. An empty name, capability 0.0, zero memory or a line that does not begin with
    // DevName yields neither. The key is "tensorrt861-" followed by the capability, so 8.6 gives
    // tensorrt861-8.6.
    const std::vector<Case> cases = {
        {NvidiaLine("RTX 3070", "8.6", "8589934592"), true, {"tensorrt861-8.6"}},
        {NvidiaLine("RTX 3050", "8.6", "2147483648"), true, {}},
        {NvidiaLine("RTX 3070", "8.6", "8589934592") + NvidiaLine("GTX 980", "5.2", "4294967296"),
         false,
         {"tensorrt861-8.6"}},
        {NvidiaLine("RTX 3070", "0.0", "8589934592"), false, {}},
        {NvidiaLine("", "8.6", "8589934592"), false, {}},
        {NvidiaLine("RTX 3070", "8.6", "0"), false, {}},
        {QByteArray("CUDADriverVer:12040\tDevName:x\tComputeCapability:8.6\tTotalGPUMemory:8589934592\r\n"),
         false,
         {}},
        {NvidiaLine("GTX 1080", "6.1", "8589934592") + NvidiaLine("RTX 4090", "8.9", "25769803776"),
         true,
         {"tensorrt861-6.1", "tensorrt861-8.9"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        NvidiaProbeResult result;
        parseNvidiaProbeOutput(cases[i].output, result);
        EXPECT_EQ(result.tensorRtCapable, cases[i].flag) << i;
        std::vector<std::string> keys;
        for (auto& device : result.devices) keys.push_back(device.modelKey);
        EXPECT_EQ(keys, cases[i].keys) << i;
    }
}

// The parser does not clear the result, so entries the caller put there keep their place and new
// ones follow. Pass a fresh result to get the devices of one probe alone.
TEST(NvidiaProbeParser, OnlyAppendsToTheList) {
    NvidiaProbeResult result;
    result.devices.push_back({"earlier", "tensorrt861-7.5"});
    parseNvidiaProbeOutput(NvidiaLine("RTX 3070", "8.6", "8589934592"), result);
    ASSERT_EQ(result.devices.size(), 2u);
    EXPECT_EQ(result.devices[1].name, "RTX 3070");
}

TEST(ProbeRunner, IntelFakeWithMergedErrorAndEnvironment) {
    hwtest::TempFolder folder;
    hwtest::CapturedLog log;
    // The first text is in double quotes so that the shell puts in the variable's value; the
    // second goes to standard error and still has to arrive as a record.
    const std::string probe =
        folder.script("IntelProbe",
                      "printf \"driver:openvino\\tDevId:CPU\\tDevName: $QT_FATAL_WARNINGS \\r\\n\"\n"
                      "printf 'driver:openvino\\tDevId:GPU.1\\tDevName:Intel Arc\\r\\n' >&2\nexit 0");
    std::vector<ProbeDeviceInfo> devices;
    EXPECT_TRUE(queryIntelDevices(devices, probe, 5000));
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].name, "0");  // the probe's environment carries QT_FATAL_WARNINGS=0
    EXPECT_EQ(devices[1].name, "Intel Arc");
    EXPECT_EQ(devices[1].deviceIndex, 1);
    // The log keeps the space the parser trimmed from the name, and drops the carriage returns.
    EXPECT_TRUE(log.hasPart("IntelProbe.exe:\ndriver:openvino\tDevId:CPU\tDevName: 0 \n"));
    EXPECT_FALSE(log.hasPart("\r"));
}

TEST(ProbeRunner, FailingAndMissingProbes) {
    hwtest::TempFolder folder;
    hwtest::CapturedLog log;
    const std::string failing =
        folder.script("NvidiaProbe",
                      "printf 'DevName:RTX\\tComputeCapability:8.6\\tTotalGPUMemory:8589934592\\t\\r\\n'\n"
                      "exit 255");
    // The printed line alone would give a listed device, so an empty result shows that exit code
    // 255 discards the output.
    NvidiaProbeResult result;
    queryNvidiaDevices(result, failing, 5000);
    EXPECT_FALSE(result.tensorRtCapable);
    EXPECT_TRUE(result.devices.empty());
    EXPECT_FALSE(log.hasPart("NvidiaProbe.exe:"));

    std::vector<ProbeDeviceInfo> devices;
    // A probe that can't start returns false yet still leaves a record in the list, so the list
    // size alone does not tell success.
    EXPECT_FALSE(queryIntelDevices(devices, folder.path + "/missing", 5000));
    ASSERT_EQ(devices.size(), 1u);  // no output: one empty record
    EXPECT_TRUE(devices[0].name.empty());
    // A relative path is never looked up.
    devices.clear();
    EXPECT_FALSE(queryIntelDevices(devices, "IntelProbe", 5000));
}

TEST(ProbeRunner, NvidiaFakeAppliesItsLines) {
    hwtest::TempFolder folder;
    hwtest::CapturedLog log;
    // This line ends in a bare line feed, and the script's exit code is that of printf.
    const std::string probe = folder.script(
        "NvidiaProbe",
        "printf 'DevName:RTX 3070\\tCUDADriverVer:12040\\tComputeCapability:8.6\\tTotalGPUMemory:"
        "8589934592\\tFreeGPUMemory:1\\t\\n'");
    NvidiaProbeResult result;
    queryNvidiaDevices(result, probe, 5000);
    EXPECT_TRUE(result.tensorRtCapable);
    ASSERT_EQ(result.devices.size(), 1u);
    EXPECT_EQ(result.devices[0].modelKey, "tensorrt861-8.6");
    EXPECT_TRUE(log.hasPart("NvidiaProbe.exe:\nDevName:RTX 3070"));
}

TEST(ProbeRunner, AProbeThatNeverEndsIsKilledAtTheTimeOut) {
    hwtest::TempFolder folder;
    hwtest::CapturedLog log;
    const std::string pidFile = folder.path + "/pid";
    // The exec makes sleep take over the shell's process, so the id written by $$ is that of the
    // process to be killed.
    const std::string probe =
        folder.script("IntelProbe", "echo $$ > '" + pidFile +
                                        "'\nprintf 'driver:openvino\\tDevId:CPU\\tDevName:x\\r\\n'\n"
                                        "exec sleep 600");
    std::vector<ProbeDeviceInfo> devices;
    // Time enough for the shell to write its id on a loaded machine. A runner that waited for the
    // probe would take its ten minutes and find no time-out to log.
    EXPECT_FALSE(queryIntelDevices(devices, probe, 5000));
    EXPECT_TRUE(devices.empty());  // nothing taken from a killed probe
    EXPECT_TRUE(log.hasPart("did not end within 5000 ms"));
    std::ifstream file(pidFile);
    pid_t pid = 0;
    file >> pid;
    // The id stays 0 if the file was never written, and kill with id 0 addresses the caller's own
    // process group, which would spoil the next check.
    ASSERT_GT(pid, 0);
    // The child was reaped by the runner, so its id no longer names a process of ours.
    EXPECT_NE(::kill(pid, 0), 0);
}
