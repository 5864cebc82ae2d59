/*
 * Checks the OpenVINO device listing against a scripted in-memory runtime, against the real
 * runtime with a virtual NPU switched on, and as a child program whose output is captured.
 * FakeRuntime is both script and record: the factory from FactoryOf notes the plugin list it
 * receives, then hands back a FakeQuery that answers from the scripted devices. The fixture moves
 * TMPDIR to a scratch folder before a test and expects that folder to be empty afterwards, so
 * leftover plugin lists fail the test. The plugin list writer is also called directly, for taken
 * names and unusable folders.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "ProbeProcess.h"
#include "src/platform/probes/intel/IntelProbe.h"
#include "src/platform/probes/intel/OvDeviceQuery.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, not an error, so callers that care whether
// it exists must check that separately, as FactoryOf does.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A property value, or a marker that reading it throws.
constexpr const char* kThrows = "\x01throws";

// Vectors of pairs keep devices and properties in the order a test lists them, and FakeQuery
// reports them in that order. The object must outlive the factory and the queries made from it,
// since both keep a reference to it.
struct FakeRuntime {
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> devices;
    bool coreThrows = false;
    // What the probe handed to the core: the list's path and its text at that moment.
    std::string pluginsXml;
    // Copied while the factory runs, because the list and its folder are gone once
    // ListOpenVinoDevices returns.
    std::string pluginsText;
    bool pluginsFileExisted = false;
    // Stays 0 if the folder cannot be read, which fails the comparison with 0700.
    unsigned folderMode = 0;  // permission bits of the list's folder
};

class FakeQuery : public DeviceQuery {
public:
    explicit FakeQuery(FakeRuntime& runtime) : m_runtime(runtime) {}
    std::vector<std::string> Devices() override {
        std::vector<std::string> names;
        for (const auto& device : m_runtime.devices) names.push_back(device.first);
        return names;
    }
    std::vector<std::string> SupportedProperties(const std::string& device) override {
        // The list names itself, although Property throws for that name. A probe that asks for
        // each listed property without skipping this one would fail here.
        std::vector<std::string> names{"SUPPORTED_PROPERTIES"};
        for (const auto& [name, value] : Find(device)) names.push_back(name);
        return names;
    }
    std::string Property(const std::string& device, const std::string& name) override {
        if (name == "SUPPORTED_PROPERTIES") throw std::logic_error("the list is not read as text");
        for (const auto& [key, value] : Find(device)) {
            if (key != name) continue;
            // A std::string compared with a char pointer compares characters, so the copy of the
            // marker stored in the vector still matches.
            if (value == kThrows) throw std::runtime_error("property failed");
            return value;
        }
        // Throwing, instead of returning an empty text, forces the probe to consult the supported
        // list first: NPU.0 has no properties at all and must still get its line.
        throw std::runtime_error("unknown property");
    }

private:
    // Returns a reference into the runtime's own vector, so the device list must stay unchanged
    // while a caller loops over it.
    const std::vector<std::pair<std::string, std::string>>& Find(const std::string& device) {
        for (const auto& entry : m_runtime.devices) {
            if (entry.first == device) return entry.second;
        }
        throw std::runtime_error("unknown device");
    }
    FakeRuntime& m_runtime;
};

// Each call of the returned factory overwrites the record in runtime, so after several listings it
// describes the last one.
DeviceQueryFactory FactoryOf(FakeRuntime& runtime) {
    return [&runtime](const std::string& pluginsXml) -> std::unique_ptr<DeviceQuery> {
        runtime.pluginsXml = pluginsXml;
        runtime.pluginsFileExisted = fs::exists(pluginsXml);
        runtime.pluginsText = ReadFile(pluginsXml);
        struct stat info {};
        // The temporary parent path lives until the end of the full expression, so its c_str() is
        // valid for the whole stat call.
        if (stat(fs::path(pluginsXml).parent_path().c_str(), &info) == 0)
            runtime.folderMode = info.st_mode & 0777;
        // Comes after the recording, so a failing core still leaves proof that the plugin list had
        // been written.
        if (runtime.coreThrows) throw std::runtime_error("core failed");
        return std::make_unique<FakeQuery>(runtime);
    };
}

// Gives the text expected in the CPU's DevName field, or "CPU" when no line matches. The pattern
// drops blanks at both ends: the greedy group must end in a non-blank, so "model name : Some CPU "
// gives "Some CPU".
std::string ProcessorName() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        std::smatch match;
        if (std::regex_match(line, match, std::regex(R"(model name\s*:\s*(.*\S)\s*)"))) return match[1];
    }
    return "CPU";
}

// Points TMPDIR at a fresh folder for the test, so whatever the probe leaves there shows.
class IntelProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        m_hadTmpdir = old != nullptr;
        // Copied before setenv below, which may invalidate the pointer that getenv returned.
        if (old) m_oldTmpdir = old;
        // Must be created before TMPDIR changes, because ScratchFolder asks for the system
        // temporary directory, which follows that variable.
        m_tmp = std::make_unique<ScratchFolder>();
        setenv("TMPDIR", m_tmp->Path().c_str(), 1);
    }
    void TearDown() override {
        // Runs for each test of the fixture and has to come before the reset below, which deletes
        // the folder.
        EXPECT_TRUE(m_tmp->Entries().empty()) << "the probe left files in TMPDIR";
        if (m_hadTmpdir)
            setenv("TMPDIR", m_oldTmpdir.c_str(), 1);
        else
            unsetenv("TMPDIR");
        m_tmp.reset();
    }
    std::unique_ptr<ScratchFolder> m_tmp;
    // Tells an unset variable from an empty one, so TearDown can unset it again instead of leaving
    // it empty.
    bool m_hadTmpdir = false;
    std::string m_oldTmpdir;
};

}  // namespace

// Pins the whole line output for a mix of complete, partial and malformed properties, then checks
// the table form of the same devices.
TEST_F(IntelProbeTest, ListsEveryDeviceWithOverridesAndCleanedPrecision) {
    FakeRuntime runtime;
    // The CPU properties carry values that must be overridden: LUID "77" and version "9" both come
    // out as 0, and type "integrated" as "cpu". For GPU.0, "lots" is no number and the unit count
    // exceeds 64 bits, so both print 0. NPU.1 and NPU.2 have the same input but differ in the
    // result: the first is forced to "npu", the second keeps "discrete".
    runtime.devices = {
        {"CPU",
         {{"FULL_DEVICE_NAME", " Intel(R) Core(TM) i7 "},
          {"DEVICE_TYPE", "integrated"},
          {"DEVICE_LUID", "77"},
          {"GPU_UARCH_VERSION", "9"},
          {"OPTIMIZATION_CAPABILITIES", "FP32 INT8 BIN EXPORT_IMPORT"},
          {"AVAILABLE_DEVICES", "ignored"}}},
        {"GPU.0",
         {{"FULL_DEVICE_NAME", "Intel(R) UHD Graphics (iGPU)"},
          {"DEVICE_LUID", "4142434445464748"},
          {"DEVICE_TYPE", "integrated"},
          {"OPTIMIZATION_CAPABILITIES", "FP32 BIN FP16 INT8 GPU_HW_MATMUL EXPORT_IMPORT"},
          {"GPU_DEVICE_TOTAL_MEM_SIZE", "lots"},
          {"GPU_EXECUTION_UNITS_COUNT", "99999999999999999999999"},
          {"GPU_UARCH_VERSION", "12.0.0"}}},
        {"GPU.1",
         {{"FULL_DEVICE_NAME", "Intel(R) Arc(TM) A770"},
          {"DEVICE_TYPE", "discrete"},
          {"GPU_DEVICE_TOTAL_MEM_SIZE", "17179869184"},
          {"GPU_EXECUTION_UNITS_COUNT", "512"}}},
        {"NPU", {{"FULL_DEVICE_NAME", "Intel(R) AI Boost"}, {"DEVICE_TYPE", "integrated"}}},
        {"NPU.0", {}},
        {"NPU.1", {{"DEVICE_TYPE", "discrete"}}},
        {"NPU.2", {{"DEVICE_TYPE", "discrete"}}},
    };
    std::string output;
    ASSERT_TRUE(ListOpenVinoDevices(false, output, "GenuineIntel", FactoryOf(runtime)));
    // The CPU name keeps its outer blanks, as names are not trimmed. BIN, EXPORT_IMPORT and
    // GPU_HW_MATMUL vanish from Precision. An absent LUID or version stays empty for GPUs and
    // NPUs, while absent numbers print 0.
    EXPECT_EQ(output,
              "driver:openvino\tDevId:CPU\tDevLuid:0\tDevName: Intel(R) Core(TM) i7 \tDevType:cpu\t"
              "Precision:FP32 INT8\tGPUMem:0\tExecUnits:0\tVer:0\r\n"
              "driver:openvino\tDevId:GPU.0\tDevLuid:4142434445464748\tDevName:Intel(R) UHD Graphics (iGPU)\t"
              "DevType:integrated\tPrecision:FP32 FP16 INT8\tGPUMem:0\tExecUnits:0\tVer:12.0.0\r\n"
              "driver:openvino\tDevId:GPU.1\tDevLuid:\tDevName:Intel(R) Arc(TM) A770\tDevType:discrete\t"
              "Precision:\tGPUMem:17179869184\tExecUnits:512\tVer:\r\n"
              "driver:openvino\tDevId:NPU\tDevLuid:\tDevName:Intel(R) AI Boost\tDevType:npu\tPrecision:\t"
              "GPUMem:0\tExecUnits:0\tVer:\r\n"
              "driver:openvino\tDevId:NPU.0\tDevLuid:\tDevName:\tDevType:npu\tPrecision:\t"
              "GPUMem:0\tExecUnits:0\tVer:\r\n"
              "driver:openvino\tDevId:NPU.1\tDevLuid:\tDevName:\tDevType:npu\tPrecision:\t"
              "GPUMem:0\tExecUnits:0\tVer:\r\n"
              "driver:openvino\tDevId:NPU.2\tDevLuid:\tDevName:\tDevType:discrete\tPrecision:\t"
              "GPUMem:0\tExecUnits:0\tVer:\r\n");

    // Reuses the filled string on purpose: if the table were appended instead of replacing the
    // text, the search for "driver:" below would find the old lines.
    ASSERT_TRUE(ListOpenVinoDevices(true, output, "GenuineIntel", FactoryOf(runtime)));
    EXPECT_EQ(output.find("driver:"), std::string::npos);
    EXPECT_NE(output.find("| OpenVINO | GPU.1 "), std::string::npos);
    EXPECT_NE(output.find("Version"), std::string::npos);
    // Seven characters: the last border's plus sign and three CR LF pairs, meaning two blank lines
    // follow the table.
    EXPECT_EQ(output.substr(output.size() - 7), "+\r\n\r\n\r\n");
}

// Covers failures before, during and after the core is created in both output forms. In the
// property error case a healthy CPU comes before the failing GPU, which shows that lines already
// gathered are dropped too.
TEST_F(IntelProbeTest, AnyFailureGivesNoOutputAndRemovesThePluginList) {
    const std::vector<std::pair<std::string, std::string>> healthy{{"FULL_DEVICE_NAME", "x"}};
    auto runtimeOf = [](decltype(FakeRuntime::devices) devices, bool coreThrows) {
        FakeRuntime runtime;
        runtime.devices = std::move(devices);
        runtime.coreThrows = coreThrows;
        return runtime;
    };
    struct Case {
        const char* what;
        FakeRuntime runtime;
    } cases[] = {
        {"no device", runtimeOf({}, false)},
        {"property error", runtimeOf({{"CPU", healthy}, {"GPU", {{"FULL_DEVICE_NAME", kThrows}}}}, false)},
        {"number property error", runtimeOf({{"GPU", {{"GPU_DEVICE_TOTAL_MEM_SIZE", kThrows}}}}, false)},
        {"core exception", runtimeOf({{"CPU", healthy}}, true)},
    };
    // Taken by non-const reference because the factory writes its record into c.runtime.
    for (Case& c : cases) {
        for (bool table : {false, true}) {
            // Starts non-empty so that the check below proves a failed listing clears the caller's
            // string.
            std::string output = "stale";
            EXPECT_FALSE(ListOpenVinoDevices(table, output, "GenuineIntel", FactoryOf(c.runtime))) << c.what;
            EXPECT_EQ(output, "") << c.what;
            // Without this, the empty folder checked next could just mean that no list was ever
            // written.
            EXPECT_TRUE(c.runtime.pluginsFileExisted) << c.what;
            EXPECT_TRUE(m_tmp->Entries().empty()) << c.what;
        }
    }
}

TEST_F(IntelProbeTest, PluginListEnablesNpuOnlyOnIntelInAPrivateFolder) {
    const char* const kHead =
        "<ie><plugins>\n"
        "<plugin location=\"libopenvino_intel_cpu_plugin.so\" name=\"CPU\"></plugin>\n"
        "<plugin location=\"libopenvino_intel_gpu_plugin.so\" name=\"GPU\"></plugin>\n";
    // The vendor match ignores case and accepts the word anywhere, as "xxINTELxx" shows. For other
    // vendors, or an empty one, the NPU entry stays in the list but names libXXXX.so.
    const struct {
        const char* vendor;
        const char* npuLibrary;
    } cases[] = {
        {"GenuineIntel", "libopenvino_intel_npu_plugin.so"},
        {"xxINTELxx", "libopenvino_intel_npu_plugin.so"},
        {"AuthenticAMD", "libXXXX.so"},
        {"", "libXXXX.so"},
    };
    for (const auto& c : cases) {
        FakeRuntime runtime;
        // One device without properties is enough; with none the listing would fail.
        runtime.devices = {{"CPU", {}}};
        std::string output;
        ASSERT_TRUE(ListOpenVinoDevices(false, output, c.vendor, FactoryOf(runtime)));
        EXPECT_EQ(runtime.pluginsText, std::string(kHead) + "<plugin location=\"" + c.npuLibrary +
                                           "\" name=\"NPU\"></plugin>\n</plugins></ie>\n")
            << c.vendor;
        // The expected shape is TMPDIR/openvino_plugins_temp.AbC123/openvino_plugins.xml, so two
        // steps up from the file lead to the scratch folder.
        const fs::path file(runtime.pluginsXml);
        EXPECT_EQ(file.filename(), "openvino_plugins.xml");
        EXPECT_EQ(file.parent_path().parent_path(), fs::path(m_tmp->Path()));
        EXPECT_TRUE(std::regex_match(file.parent_path().filename().string(),
                                     std::regex(R"(openvino_plugins_temp\.\w{6})")));
        EXPECT_EQ(runtime.folderMode, 0700u);
        // The folder itself must go, not just the file in it.
        EXPECT_FALSE(fs::exists(file.parent_path()));
    }
}

// Uses the real OvDeviceQuery, so the plugin list has to work end to end: with the AMD vendor the
// NPU stays hidden although the variable enables it.
TEST_F(IntelProbeTest, RealRuntimeListsTheVirtualNpuOnlyWhenEnabled) {
    setenv("PM_OPENVINO_VIRTUAL_DEVICES", "NPU", 1);
    std::string intel;
    std::string amd;
    const bool intelFound = ListOpenVinoDevices(false, intel, "GenuineIntel", OvDeviceQuery::Create);
    const bool amdFound = ListOpenVinoDevices(false, amd, "AuthenticAMD", OvDeviceQuery::Create);
    // Unset before the first assertion, because a failing ASSERT leaves the function and would let
    // the variable leak into later tests of the process.
    unsetenv("PM_OPENVINO_VIRTUAL_DEVICES");
    const std::string cpuLine = "driver:openvino\tDevId:CPU\tDevLuid:0\tDevName:" + ProcessorName() +
                                "\tDevType:cpu\tPrecision:FP32\tGPUMem:0\tExecUnits:0\tVer:0\r\n";
    ASSERT_TRUE(intelFound);
    EXPECT_EQ(intel, cpuLine +
                         "driver:openvino\tDevId:NPU\tDevLuid:\tDevName:NPU (runs on the CPU)\t"
                         "DevType:npu\tPrecision:FP32\tGPUMem:0\tExecUnits:0\tVer:\r\n");
    ASSERT_TRUE(amdFound);
    EXPECT_EQ(amd, cpuLine);
}

TEST(WritePluginsXmlTest, TakenNameGetsARandomSiblingAndStaleFileStays) {
    ScratchFolder folder;
    const std::string stale = folder.Path() + "/openvino_plugins.xml";
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // WritePluginsXml looks at the folder.
    std::ofstream(stale) << "stale";
    // The plain name is taken, so the result should look like openvino_plugins_1a2b3c.xml, with
    // six hex digits. With these flags the GPU entry gets libXXXX.so.
    const std::string written = WritePluginsXml(folder.Path(), true, false, false);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(fs::path(written).parent_path(), fs::path(folder.Path()));
    EXPECT_TRUE(std::regex_match(fs::path(written).filename().string(),
                                 std::regex(R"(openvino_plugins_[0-9a-f]{6}\.xml)")));
    EXPECT_NE(ReadFile(written).find("\"libXXXX.so\" name=\"GPU\""), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(written.c_str(), &info), 0);
    // The mask covers the group and other bits: only the owner may have access.
    EXPECT_EQ(info.st_mode & 0077, 0u);
    // Removed so that the entry list below can show the stale file as the sole one left.
    fs::remove(written);
    EXPECT_EQ(ReadFile(stale), "stale");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"openvino_plugins.xml"});

    // A second run with both names taken still finds a free one.
    const std::string first = WritePluginsXml(folder.Path(), true, true, true);
    const std::string second = WritePluginsXml(folder.Path(), true, true, true);
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(second.empty());
    EXPECT_NE(first, second);
}

// Failure is reported by the empty string, not by an exception, for both an empty folder name and
// a folder that does not exist.
TEST(WritePluginsXmlTest, UnwritableFolderGivesAnEmptyPath) {
    EXPECT_EQ(WritePluginsXml("", true, true, true), "");
    EXPECT_EQ(WritePluginsXml("/nonexistent/folder", true, true, true), "");
}

TEST(IntelProbeProgramTest, PrintsTheCpuLineAndTableAndLeavesNothingInTmpdir) {
    ScratchFolder tmp;
    const std::string program = std::string(PM_TEST_BIN_DIR) + "/IntelProbe";
    // The empty value makes RunProbe unset the variable in the child, so a setting in the caller's
    // environment cannot add devices to the expected output.
    const std::map<std::string, std::string> env{{"TMPDIR", tmp.Path()}, {"PM_OPENVINO_VIRTUAL_DEVICES", ""}};
    const ProbeRun lines = RunProbe(program, {}, env);
    EXPECT_EQ(lines.status, 0);
    EXPECT_EQ(lines.out, "driver:openvino\tDevId:CPU\tDevLuid:0\tDevName:" + ProcessorName() +
                             "\tDevType:cpu\tPrecision:FP32\tGPUMem:0\tExecUnits:0\tVer:0\r\n");
    EXPECT_EQ(lines.err, "");
    EXPECT_TRUE(tmp.Entries().empty());

    const ProbeRun table = RunProbe(program, {"--table"}, env);
    EXPECT_EQ(table.status, 0);
    EXPECT_EQ(table.out.find("driver:"), std::string::npos);
    EXPECT_NE(table.out.find("Driver"), std::string::npos);
    EXPECT_NE(table.out.find("| OpenVINO | CPU "), std::string::npos);
    EXPECT_EQ(table.out.find('\033'), std::string::npos);  // not a terminal: no escapes
    // The program's table is checked only for its last two CR LF pairs, not for the border before
    // them.
    EXPECT_EQ(table.out.substr(table.out.size() - 4), "\r\n\r\n");
    EXPECT_TRUE(tmp.Entries().empty());
}
