#pragma once
// Where the application learns about the machine's graphics adapters: the adapter list the
// DirectML device list is built from, the display adapters with their memory figures, and the
// driver records of the hardware information. Three sources stand behind it: Vulkan with DRM
// sysfs (the real machine), a JSON file named by PIXELMEND_ADAPTERS_JSON (tests) and none.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One adapter of the inference device list (the role of a DXGI adapter).
struct GraphicsAdapter {
    std::string description;
    uint32_t vendorId = 0;
    // False for a software adapter (a CPU-type Vulkan device such as lavapipe).
    bool hardware = false;
    // Highest Direct3D-style feature level (0xc000 is 12_0); 0 for a software adapter.
    int featureLevel = 0;
    // Bytes of dedicated (device-local) and shared memory as the adapter list reports them.
    uint64_t dedicatedMemory = 0;
    uint64_t sharedMemory = 0;
};

// One display adapter: its identifier, names and the memory figures of the kernel driver.
struct DisplayAdapterInfo {
    uint64_t adapterId = 0;
    std::string description;
    std::string hardwareId;
    std::string compatibleId;
};

// The four memory figures of one display adapter, in bytes.
struct AdapterMemoryFigures {
    uint64_t dedicatedLimit = 0;
    uint64_t sharedLimit = 0;
    uint64_t dedicatedResident = 0;
    uint64_t sharedResident = 0;
};

// The driver of one display adapter as the hardware information shows it.
struct AdapterDriverRecord {
    std::string description;
    std::string provider;
    std::string driverVersion;
    std::string driverDate;  // as the source gives it (month-day-year on the original platform)
    uint64_t dedicatedMemory = 0;
    uint64_t sharedMemory = 0;
};

class IAdapterSource {
public:
    virtual ~IAdapterSource();

    // The inference adapters in the system's order.
    virtual std::vector<GraphicsAdapter> adapters() = 0;
    // The display adapters (memory not filled).
    virtual std::vector<DisplayAdapterInfo> displayAdapters() = 0;
    // The memory figures of one display adapter; false when they cannot be read.
    virtual bool adapterMemory(uint64_t adapterId, AdapterMemoryFigures* figures) = 0;
    // The driver records of the display adapters.
    virtual std::vector<AdapterDriverRecord> driverRecords() = 0;

    // The source for this process: the JSON file named by PIXELMEND_ADAPTERS_JSON when that is
    // set, else Vulkan when its loader answers, else none. `cacheFile`: where the Vulkan source
    // keeps its device list between runs (empty: listed every time).
    static std::shared_ptr<IAdapterSource> Create(const std::string& cacheFile = std::string());
};
