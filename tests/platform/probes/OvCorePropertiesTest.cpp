/*
 * Checks how ov::Core picks its devices from a plugin list and an environment variable, and which
 * properties those devices answer. WriteList produces lists in a scratch folder with a chosen
 * library per device, and the tests compare what different lists let through. Because the variable
 * belongs to the whole process, it is set just around the calls that need it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "ProbeProcess.h"
#include "src/foundation/openvino/Core.h"
#include "src/foundation/openvino/Exception.h"

namespace {

// Each call overwrites the same plugins.xml, so a Core must have read one list before the next is
// written. The stream is a temporary and is closed before the path is returned.
std::string WriteList(const ScratchFolder& folder, const std::string& cpu, const std::string& gpu,
                      const std::string& npu) {
    const std::string path = folder.Path() + "/plugins.xml";
    std::ofstream(path) << "<ie><plugins>\n"
                        << "<plugin location=\"" << cpu << "\" name=\"CPU\"></plugin>\n"
                        << "<plugin location=\"" << gpu << "\" name=\"GPU\"></plugin>\n"
                        << "<plugin location=\"" << npu << "\" name=\"NPU\"></plugin>\n"
                        << "</plugins></ie>\n";
    return path;
}

using Devices = std::vector<std::string>;

}  // namespace

TEST(OvCorePropertiesTest, PluginListKeepsOnlyDevicesNamingTheLayersLibrary) {
    // The CPU is not named here, yet it is listed whenever its plugin entry allows it. One "GPU"
    // entry covers both GPU.0 and GPU.1.
    setenv("PM_OPENVINO_VIRTUAL_DEVICES", "GPU.0,GPU.1,NPU,VPU", 1);
    ScratchFolder folder;
    const std::string all = WriteList(folder, "libopenvino_intel_cpu_plugin.so",
                                      "libopenvino_intel_gpu_plugin.so", "libopenvino_intel_npu_plugin.so");
    const Devices listed = ov::Core(all).get_available_devices();
    const std::string noNpu =
        WriteList(folder, "libopenvino_intel_cpu_plugin.so", "libopenvino_intel_gpu_plugin.so", "libXXXX.so");
    const Devices withoutNpu = ov::Core(noNpu).get_available_devices();
    // The CPU can be hidden like the others by giving its entry libXXXX.so.
    const std::string noCpu =
        WriteList(folder, "libXXXX.so", "libXXXX.so", "libopenvino_intel_npu_plugin.so");
    const Devices withoutCpu = ov::Core(noCpu).get_available_devices();
    // Without a list nothing is filtered, so even VPU appears; a path to a missing file behaves
    // the same way.
    const Devices unlisted = ov::Core("").get_available_devices();
    const Devices missing = ov::Core(folder.Path() + "/none.xml").get_available_devices();
    unsetenv("PM_OPENVINO_VIRTUAL_DEVICES");

    EXPECT_EQ(listed, (Devices{"CPU", "GPU.0", "GPU.1", "NPU"}));  // VPU has no entry
    EXPECT_EQ(withoutNpu, (Devices{"CPU", "GPU.0", "GPU.1"}));
    EXPECT_EQ(withoutCpu, (Devices{"NPU"}));
    EXPECT_EQ(unlisted, (Devices{"CPU", "GPU.0", "GPU.1", "NPU", "VPU"}));
    EXPECT_EQ(missing, unlisted);
}

TEST(OvCorePropertiesTest, DevicesAnswerNameAndCapabilitiesOnly) {
    setenv("PM_OPENVINO_VIRTUAL_DEVICES", "NPU", 1);
    const ov::Core core;
    // The NPU still answers below, so the device set must be fixed when the Core is constructed.
    unsetenv("PM_OPENVINO_VIRTUAL_DEVICES");
    for (const char* device : {"CPU", "NPU"}) {
        EXPECT_EQ(core.get_property(device, "SUPPORTED_PROPERTIES").as_list(),
                  (Devices{"SUPPORTED_PROPERTIES", "FULL_DEVICE_NAME", "OPTIMIZATION_CAPABILITIES"}));
        EXPECT_EQ(core.get_property(device, "OPTIMIZATION_CAPABILITIES").as_string(), "FP32");
        // Unsupported properties throw instead of giving an empty value, so callers need the
        // supported list first.
        EXPECT_THROW(core.get_property(device, "GPU_DEVICE_TOTAL_MEM_SIZE"), ov::Exception);
        EXPECT_THROW(core.get_property(device, "DEVICE_LUID"), ov::Exception);
    }
    EXPECT_EQ(core.get_property("NPU", "FULL_DEVICE_NAME").as_string(), "NPU (runs on the CPU)");
    const std::string cpuName = core.get_property("CPU", "FULL_DEVICE_NAME").as_string();
    EXPECT_FALSE(cpuName.empty());
    EXPECT_NE(cpuName.front(), ' ');  // trimmed; the name itself is checked against /proc/cpuinfo
    EXPECT_NE(cpuName.back(), ' ');
    // The GPU was not enabled, so even a property that other devices support throws.
    EXPECT_THROW(core.get_property("GPU", "FULL_DEVICE_NAME"), ov::Exception);
}
