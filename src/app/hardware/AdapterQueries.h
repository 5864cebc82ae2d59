#pragma once
// The adapter lists and memory figures the application asks for: the DirectML-style adapter list
// (with or without memory, joined to the display adapters by name), the display adapters with
// their memory, and the memory record of the device in use for the tile sizes and the gauge.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/inference/imageai/DeviceMemoryInfo.h"
#include "src/platform/adapters/AdapterMemoryInfo.h"
#include "src/platform/adapters/IAdapterSource.h"

// One entry of the DirectML adapter list; its position is the device index of a GPU.
struct DmlAdapterInfo {
    std::string name;
    uint64_t dedicatedLimit = 0;
    uint64_t sharedLimit = 0;
    uint64_t dedicatedResident = 0;
    uint64_t sharedResident = 0;
    bool hardware = false;
    int32_t featureLevel = 0;
};

class AdapterQueries {
public:
    // Null: the process's source (IAdapterSource::Create).
    explicit AdapterQueries(std::shared_ptr<IAdapterSource> source = nullptr);

    std::vector<DmlAdapterInfo> enumDxgiAdapters();
    std::vector<DmlAdapterInfo> getDmlDevices(bool withMemory);
    // The display adapters, memory values 0.
    std::vector<AdapterMemoryInfo> listDisplayAdapters();
    // The same list under the name the memory plot uses.
    std::vector<AdapterMemoryInfo> queryGpuMemory() { return listDisplayAdapters(); }
    bool queryAdapterMemory(uint64_t adapterId, uint64_t* dedicatedLimit, uint64_t* sharedLimit,
                            uint64_t* dedicatedResident, uint64_t* sharedResident);
    // Physical memory, and the figures of the adapter at `hardwareIndex` (-1: none chosen).
    DeviceMemoryInfo getGpuMemoryInfo(int hardwareIndex);

    IAdapterSource& source() { return *adapterSource; }

private:
    std::shared_ptr<IAdapterSource> adapterSource;
};
