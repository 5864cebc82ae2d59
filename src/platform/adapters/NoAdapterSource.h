#pragma once
// The adapter source of a machine without any graphics interface: every list is empty.

#include "src/platform/adapters/IAdapterSource.h"

class NoAdapterSource : public IAdapterSource {
public:
    std::vector<GraphicsAdapter> adapters() override;
    std::vector<DisplayAdapterInfo> displayAdapters() override;
    bool adapterMemory(uint64_t adapterId, AdapterMemoryFigures* figures) override;
    std::vector<AdapterDriverRecord> driverRecords() override;
};
