#pragma once
// Adapters of the real machine: the physical devices of the Vulkan loader for the inference
// adapter list, and the DRM cards in sysfs for the display adapters, their memory figures
// (mem_info_vram_* and mem_info_gtt_*, where the kernel driver offers them) and driver records.
// A CPU-type Vulkan device (lavapipe) is the software adapter: hardware false, feature level 0.
// The Vulkan devices are listed once per source (an instance loads every driver, a tenth of a second
// on a software one) and kept: adapters do not come and go while the program runs. Given a cache
// file, a source takes the list kept there while nothing that decides it has changed
// (VulkanDeviceCache), and lists and keeps it otherwise.

#include <mutex>
#include <string>
#include <vector>

#include "src/platform/adapters/IAdapterSource.h"
#include "src/platform/adapters/VulkanDeviceCache.h"

class VulkanAdapterSource : public IAdapterSource {
public:
    // `drmRoot`: the folder holding the card* entries (tests point it at a made-up tree);
    // `cacheFile`: where the device list is kept between runs (empty: listed every time).
    explicit VulkanAdapterSource(std::string drmRoot = "/sys/class/drm",
                                 std::string cacheFile = std::string());

    // Whether the Vulkan loader can make an instance at all.
    static bool available();
    // The same question through this source's own listing, which is kept for its queries.
    bool hasLoader();

    std::vector<GraphicsAdapter> adapters() override;
    std::vector<DisplayAdapterInfo> displayAdapters() override;
    bool adapterMemory(uint64_t adapterId, AdapterMemoryFigures* figures) override;
    std::vector<AdapterDriverRecord> driverRecords() override;

private:
    struct Card {
        uint64_t adapterId = 0;
        std::string folder;  // the card's "device" folder
        std::string driver;
        uint32_t vendorId = 0;
        uint32_t deviceId = 0;
        std::string description;
    };
    using Device = VulkanDeviceRecord;
    std::vector<Card> cards();
    // The Vulkan devices, listed on the first call; `loader` tells whether an instance was made.
    const std::vector<Device>& devices(bool* loader = nullptr);

    std::string drmRoot;
    std::string cacheFile;
    std::once_flag listed;
    bool loaderFound = false;
    std::vector<Device> vulkanDevices;
};
