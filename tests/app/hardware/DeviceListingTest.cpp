/*
 * Checks how graphics adapters become the list of devices a user can choose from, and how the
 * chosen device is remembered. Listing writes adapters as JSON into a temporary folder, reads them
 * back through JsonAdapterSource and AdapterQueries, and runs DeviceListing against a
 * configuration store that lives as long as the fixture. Calling list() repeatedly on one Listing
 * therefore imitates several program starts with the same settings. The remaining tests query
 * adapter memory directly, or try the empty, Vulkan and DRM sources behind the same interface.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "HardwareTestSupport.h"
#include "src/app/hardware/AdapterQueries.h"
#include "src/app/hardware/DeviceListing.h"
#include "src/platform/adapters/JsonAdapterSource.h"
#include "src/platform/adapters/NoAdapterSource.h"
#include "src/platform/adapters/VulkanAdapterSource.h"
#include "src/foundation/utils/JsonConfigurations.h"

namespace {

constexpr uint64_t kMiB = 1ull << 20;

// Builds one adapter as a JSON object. The name is pasted in without escaping, so it must hold no
// quote or backslash. Shared memory is fixed at 16384 MiB, and the display key is left out, which
// the source treats as a display adapter. The default level 0xc100 is written in decimal, as
// 49408.
std::string Adapter(const std::string& name, uint64_t dedicated, int level = 0xc100, bool hardware = true,
                    uint64_t used = 0) {
    return "{\"name\":\"" + name + "\",\"hardware\":" + (hardware ? "true" : "false") +
           ",\"featureLevel\":" + std::to_string(level) + ",\"dedicated\":" + std::to_string(dedicated) +
           ",\"shared\":" + std::to_string(16 * 1024 * kMiB) + ",\"dedicatedUsed\":" + std::to_string(used) +
           "}";
}

// The folder must stay declared before queries, because members are built in that order and the
// initialiser of queries uses folder.path.
struct Listing {
    hwtest::TempFolder folder;
    std::shared_ptr<CJsonConfigurations> store = CJsonConfigurations::Create();
    std::string cpuinfo;
    std::shared_ptr<JsonAdapterSource> source;
    AdapterQueries queries{nullptr};

    explicit Listing(const std::vector<std::string>& adapters)
        : queries(std::make_shared<JsonAdapterSource>(folder.path + "/adapters.json")) {
        setAdapters(adapters);
        // The spaces around the model name are deliberate: the tests expect the description
        // without them.
        cpuinfo = folder.file("cpuinfo",
                              "processor\t: 0\nmodel name\t:   AMD Ryzen 7 5800X 8-Core Processor  \n"
                              "cpu MHz\t\t: 3800.512\n");
        store->Load(folder.path + "/config.json");
    }
    void setAdapters(const std::vector<std::string>& adapters) {
        // Rewrites the whole file, so the next list() sees the new adapters while the store keeps
        // what earlier calls recorded. An empty vector gives a valid empty array.
        std::string json = "{\"adapters\":[";
        for (size_t i = 0; i < adapters.size(); ++i) json += (i ? "," : "") + adapters[i];
        folder.file("adapters.json", json + "]}");
    }
    // The environment starts fresh on each call, so anything remembered from one call to the next
    // comes from the store.
    InferenceEnvironment list(bool onnxGpu = true, bool tensorRt = false) {
        InferenceEnvironment environment;
        environment.onnxGpuSupported = onnxGpu;
        environment.tensorRtSupported = tensorRt;
        DeviceListing::Options options;
        options.cpuinfo = cpuinfo;
        DeviceListing(store, queries, options).listD3D12Devices(environment);
        return environment;
    }
    std::vector<std::string> names(const InferenceEnvironment& environment) {
        std::vector<std::string> out;
        for (auto& device : environment.hardwareDevices) out.push_back(device.name);
        return out;
    }
};

}  // namespace

TEST(DeviceListing, SoftwareAdapterAndFeatureLevelsAreSkippedButCounted) {
    // One adapter fails for being software and one for its level 0xb100, which leaves the third as
    // the sole listed GPU.
    Listing listing({Adapter("Microsoft Basic Render Driver", 0, 0xc000, false),
                     Adapter("Old GPU", 4096 * kMiB, 0xb100), Adapter("AMD Radeon RX 6800", 16384 * kMiB)});
    hwtest::CapturedLog log;
    const auto environment = listing.list();
    ASSERT_EQ(listing.names(environment), (std::vector<std::string>{"CPU", "AMD Radeon RX 6800"}));
    EXPECT_EQ(environment.hardwareDevices[0].description, "AMD Ryzen 7 5800X 8-Core Processor");
    // The processor comes first in the list, with index -1, so it cannot collide with an adapter
    // position.
    EXPECT_EQ(environment.hardwareDevices[0].deviceIndex, -1);
    EXPECT_EQ(environment.hardwareDevices[1].deviceIndex, 2);  // its position in the whole list
    EXPECT_EQ(environment.hardwareDevices[1].gpuMemory, static_cast<int64_t>(16384 * kMiB));
    EXPECT_EQ(environment.hardwareName(), "AMD Radeon RX 6800");
    // The choice made without a stored name is written back, ready for the next start.
    EXPECT_EQ(listing.store->GetString("AI_DEVICE_NAME", ""), "AMD Radeon RX 6800");
    EXPECT_TRUE(log.has("DirectXProbe.exe:"));
    // 49408 is 0xc100 in decimal, and 16384 MiB times 1048576 gives 17179869184 bytes.
    EXPECT_TRUE(log.has("Device[2]DevName:AMD Radeon RX 6800\tFeatureLevel:49408\tGPUMem:17179869184"));
    // The count covers skipped adapters too, in line with the index 2 above.
    EXPECT_TRUE(log.has("getDmlDevices 3"));
    EXPECT_TRUE(log.has("getDmlDevices  result 3"));
    std::vector<std::string> recorded;
    listing.store->GetStringList("HardwareList", recorded);
    // The stored list holds the processor's full name, not the "CPU" label, and leaves out the
    // skipped adapters.
    EXPECT_EQ(recorded,
              (std::vector<std::string>{"AMD Ryzen 7 5800X 8-Core Processor", "AMD Radeon RX 6800"}));
    EXPECT_TRUE(environment.hardwareChanged);  // nothing was recorded before
    // The second run finds the list recorded by the first one, so nothing has changed.
    EXPECT_FALSE(listing.list().hardwareChanged);
}

TEST(DeviceListing, NvidiaMemoryThresholdsAndTheCandidate) {
    struct Case {
        uint64_t memoryMiB;
        bool onnxGpu;
        bool tensorRt;
        bool listed;
    };
    // With only onnxGpu the limit lies above 1900 and at or below 1970 MiB; with only tensorRt it
    // lies above 2999 and at or below 4096. With neither backend, the adapter is not listed
    // however much memory it has.
    const std::vector<Case> cases = {{1900, true, false, false},
                                     {1970, true, false, true},
                                     {4096, false, true, true},
                                     {4096, false, false, false},
                                     {2999, false, true, false}};
    for (const auto& c : cases) {
        // A new Listing for each case starts with an empty store, so no earlier choice can affect
        // the candidate.
        Listing listing({Adapter("NVIDIA GeForce GTX 1650", c.memoryMiB * kMiB)});
        const auto environment = listing.list(c.onnxGpu, c.tensorRt);
        // The processor is always one entry, so 2 means the adapter was listed and 1 means it was
        // not.
        EXPECT_EQ(environment.hardwareDevices.size(), c.listed ? 2u : 1u) << c.memoryMiB;
        // Listed or not, the NVIDIA adapter is the candidate when nothing is stored.
        EXPECT_EQ(environment.hardwareName(), "NVIDIA GeForce GTX 1650") << c.memoryMiB;
    }
    // The last NVIDIA adapter wins over one with more memory of another maker.
    Listing listing({Adapter("AMD Radeon", 16384 * kMiB), Adapter("NVIDIA A", 8192 * kMiB),
                     Adapter("NVIDIA B", 4096 * kMiB)});
    // B has half the memory of A, so between two NVIDIA adapters the position decides and not the
    // size.
    EXPECT_EQ(listing.list().hardwareName(), "NVIDIA B");
}

TEST(DeviceListing, StoredDeviceKeptMissingOrChosenAgain) {
    Listing listing({Adapter("Intel Arc A770", 16384 * kMiB), Adapter("AMD Radeon", 8192 * kMiB)});
    listing.store->SetString("AI_DEVICE_NAME", "CPU");
    // This run also records the hardware list, which is why the next one, with the same adapters,
    // reports no change.
    auto environment = listing.list();
    EXPECT_EQ(environment.hardwareName(), "CPU");  // a stored CPU stays, adapters or not
    EXPECT_FALSE(environment.deviceMissing);

    listing.store->SetString("AI_DEVICE_NAME", "AMD Radeon");
    environment = listing.list();
    EXPECT_EQ(environment.hardwareName(), "AMD Radeon");
    EXPECT_FALSE(environment.hardwareChanged);

    // The stored adapter vanished and a new one came: missing, changed, the largest memory chosen.
    listing.setAdapters({Adapter("Intel Arc A770", 16384 * kMiB), Adapter("Intel Arc B580", 12288 * kMiB)});
    environment = listing.list();
    EXPECT_TRUE(environment.deviceMissing);
    EXPECT_TRUE(environment.hardwareChanged);
    EXPECT_EQ(environment.hardwareName(), "Intel Arc A770");
    // The replacement overwrites the vanished name in the store.
    EXPECT_EQ(listing.store->GetString("AI_DEVICE_NAME", ""), "Intel Arc A770");
}

TEST(DeviceListing, NoAdaptersAndNoProcessorName) {
    Listing listing({});
    // Overwrites the fixture's cpuinfo with one that has no model name line, which makes the
    // description fall back to "CPU".
    listing.cpuinfo = listing.folder.file("cpuinfo", "processor\t: 0\n");
    const auto environment = listing.list();
    ASSERT_EQ(environment.hardwareDevices.size(), 1u);
    EXPECT_EQ(environment.hardwareDevices[0].description, "CPU");
    EXPECT_EQ(environment.hardwareName(), "CPU");
    std::vector<std::string> recorded;
    listing.store->GetStringList("HardwareList", recorded);
    // The fallback label is not recorded as hardware, so the stored list stays empty.
    EXPECT_TRUE(recorded.empty());
}

TEST(AdapterQueries, DmlDevicesJoinMemoryByName) {
    hwtest::TempFolder folder;
    // Two adapters share the name "GPU A" and "GPU B" is not a display adapter, so the join by
    // name has both a duplicate and a miss to deal with.
    folder.file("adapters.json", "{\"adapters\":[" + Adapter("GPU A", 8192 * kMiB, 0xc000, true, 100 * kMiB) +
                                     "," + "{\"name\":\"GPU B\",\"featureLevel\":49152,\"display\":false}," +
                                     "{\"name\":\"GPU A\",\"dedicated\":1234,\"display\":true}]}");
    AdapterQueries queries(std::make_shared<JsonAdapterSource>(folder.path + "/adapters.json"));
    const auto plain = queries.getDmlDevices(false);
    ASSERT_EQ(plain.size(), 3u);
    // Without the memory argument the limits stay 0, though the file gives 8192 MiB for this
    // adapter.
    EXPECT_EQ(plain[0].dedicatedLimit, 0u);
    const auto devices = queries.getDmlDevices(true);
    ASSERT_EQ(devices.size(), 3u);
    // The first adapter's own figure is 8192 MiB, but the later entry of the same name replaces it
    // with 1234.
    EXPECT_EQ(devices[0].dedicatedLimit, 1234u);  // the last display adapter of the same name
    EXPECT_EQ(devices[1].dedicatedLimit, 0u);     // no display adapter of that name
    EXPECT_EQ(devices[1].featureLevel, 0xc000);
    const auto displays = queries.listDisplayAdapters();
    ASSERT_EQ(displays.size(), 2u);
    // Listing display adapters does not fill in memory; that takes a separate query with the
    // adapterId.
    EXPECT_EQ(displays[0].dedicatedLimit, 0u);
    uint64_t limit = 0, shared = 0, used = 0, sharedUsed = 0;
    ASSERT_TRUE(queries.queryAdapterMemory(displays[0].adapterId, &limit, &shared, &used, &sharedUsed));
    EXPECT_EQ(limit, 8192 * kMiB);
    EXPECT_EQ(used, 100 * kMiB);
    // An unknown id is reported through the return value.
    EXPECT_FALSE(queries.queryAdapterMemory(999, &limit, &shared, &used, &sharedUsed));
}

namespace {

uint64_t MemTotalBytes() {
    std::ifstream file("/proc/meminfo");
    std::string key;
    uint64_t kib = 0;
    std::string unit;
    // Reads a key, a number and a unit at a time. This works because MemTotal is the first line of
    // /proc/meminfo, ahead of the lines that have no unit. The value is in KiB, so 16384 becomes
    // 16777216 bytes. If the file cannot be read, the result is 0.
    while (file >> key >> kib >> unit)
        if (key == "MemTotal:") return kib * 1024;
    return 0;
}

}  // namespace

TEST(AdapterQueries, GpuMemoryRecord) {
    hwtest::TempFolder folder;
    folder.file("adapters.json", "{\"adapters\":[" +
                                     Adapter("Microsoft Basic Render Driver", 0, 0xc000, false) + "," +
                                     Adapter("AMD Radeon", 8192 * kMiB, 0xc000, true, 512 * kMiB) + "]}");
    AdapterQueries queries(std::make_shared<JsonAdapterSource>(folder.path + "/adapters.json"));
    hwtest::CapturedLog log;
    // Index -1 stands for the processor: the host figures are filled, the adapter figures stay 0
    // and no GPU line is logged.
    const DeviceMemoryInfo none = queries.getGpuMemoryInfo(-1);
    EXPECT_EQ(static_cast<uint64_t>(none.hostTotal), MemTotalBytes());
    EXPECT_GT(none.hostUsed, 0);
    EXPECT_EQ(none.dedicatedTotal, 0);
    EXPECT_EQ(none.sharedTotal, 0);
    EXPECT_FALSE(log.hasPart("GPUMemory"));

    // Index 1 counts the software adapter at position 0, matching the positions used for listed
    // devices.
    const DeviceMemoryInfo chosen = queries.getGpuMemoryInfo(1);
    EXPECT_EQ(chosen.dedicatedTotal, static_cast<int64_t>(8192 * kMiB));
    EXPECT_EQ(chosen.dedicatedUsed, static_cast<int64_t>(512 * kMiB));
    // The log shows whole MiB. The shared part in use is 0 because Adapter() writes no such
    // figure.
    EXPECT_TRUE(log.has("[AMD Radeon]GPUMemory dedicated: 512MB / 8192MB, shared: 0MB / 16384MB"));
    EXPECT_FALSE(log.hasPart("[Microsoft"));
    // An index past the list leaves the adapter values at 0.
    EXPECT_EQ(queries.getGpuMemoryInfo(5).dedicatedTotal, 0);
}

TEST(AdapterSources, NoneAndVulkanOnLavapipe) {
    NoAdapterSource none;
    EXPECT_TRUE(none.adapters().empty());
    EXPECT_TRUE(none.displayAdapters().empty());
    AdapterQueries empty(std::make_shared<NoAdapterSource>());
    EXPECT_TRUE(empty.listDisplayAdapters().empty());

    // The skip ends the test here, so the checks of the empty source above still run on machines
    // without Vulkan.
    if (!VulkanAdapterSource::available()) GTEST_SKIP() << "no Vulkan driver (mesa-vulkan-drivers)";
    hwtest::TempFolder drm;  // no cards: the display side is empty, as on CI
    auto vulkan = std::make_shared<VulkanAdapterSource>(drm.path);
    const auto adapters = vulkan->adapters();
    // Expects lavapipe to be the only Vulkan device; a machine that also offers a real GPU would
    // give more than one.
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_FALSE(adapters[0].hardware);
    EXPECT_EQ(adapters[0].featureLevel, 0);
    EXPECT_EQ(adapters[0].dedicatedMemory, 0u);
    EXPECT_NE(adapters[0].description.find("llvmpipe"), std::string::npos);

    hwtest::TempFolder folder;
    auto store = CJsonConfigurations::Create();
    store->Load(folder.path + "/config.json");
    AdapterQueries queries(vulkan);
    InferenceEnvironment environment;
    // Turned on so that missing ONNX GPU support cannot be the reason the adapter is left out.
    environment.onnxGpuSupported = true;
    DeviceListing(store, queries).listD3D12Devices(environment);
    ASSERT_EQ(environment.hardwareDevices.size(), 1u);  // the software adapter is never listed
    EXPECT_EQ(environment.hardwareName(), "CPU");
}

TEST(AdapterSources, DrmCardsGiveDisplayAdaptersAndMemory) {
    hwtest::TempFolder drm;
    // These files copy the sysfs layout, where ids are hexadecimal with a 0x prefix and each value
    // ends in a newline that the source has to drop.
    drm.file("card0/device/vendor", "0x1002\n");
    drm.file("card0/device/device", "0x73bf\n");
    drm.file("card0/device/uevent", "DRIVER=amdgpu\nPCI_ID=1002:73BF\n");
    // The amdgpu figures are in bytes: VRAM is expected as dedicated memory and GTT as shared.
    // Here that is 16368 MiB of VRAM with 1 MiB used, and 32000 MiB of GTT with 2 MiB used.
    drm.file("card0/device/mem_info_vram_total", "17163091968\n");
    drm.file("card0/device/mem_info_vram_used", "1048576\n");
    drm.file("card0/device/mem_info_gtt_total", "33554432000\n");
    drm.file("card0/device/mem_info_gtt_used", "2097152\n");
    drm.file("card1-HDMI-A-1/status", "connected\n");  // a connector, not a card
    VulkanAdapterSource source(drm.path);
    const auto displays = source.displayAdapters();
    ASSERT_EQ(displays.size(), 1u);
    // The ids appear in lower case in the description and in upper case in the hardware id, so the
    // two strings cannot be compared directly.
    EXPECT_EQ(displays[0].description, "amdgpu 1002:73bf");
    EXPECT_EQ(displays[0].hardwareId, "PCI\\VEN_1002&DEV_73BF");
    AdapterMemoryFigures figures;
    ASSERT_TRUE(source.adapterMemory(displays[0].adapterId, &figures));
    EXPECT_EQ(figures.dedicatedLimit, 17163091968ull);
    EXPECT_EQ(figures.dedicatedResident, 1048576ull);
    EXPECT_EQ(figures.sharedLimit, 33554432000ull);
    EXPECT_EQ(figures.sharedResident, 2097152ull);
    const auto drivers = source.driverRecords();
    ASSERT_EQ(drivers.size(), 1u);
    // No file here contains the maker's name; it has to be derived from the vendor id 0x1002.
    EXPECT_EQ(drivers[0].provider, "Advanced Micro Devices, Inc.");
    EXPECT_EQ(drivers[0].dedicatedMemory, 17163091968ull);
}
