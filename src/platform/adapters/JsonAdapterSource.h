#pragma once
// Adapters read from a JSON file, so tests can describe any machine:
//   {"adapters": [{"name": "...", "vendorId": 4318, "hardware": true, "featureLevel": 49152,
//                  "dedicated": 8589934592, "shared": 0, "dedicatedUsed": 0, "sharedUsed": 0,
//                  "display": true, "provider": "...", "driverVersion": "...", "driverDate": "..."}]}
// Every member is optional. Entries with "display" (default true) are display adapters too,
// identified by their position plus 1. A file that cannot be read gives empty lists.

#include <string>

#include "src/platform/adapters/IAdapterSource.h"

class JsonAdapterSource : public IAdapterSource {
public:
    explicit JsonAdapterSource(std::string path);

    std::vector<GraphicsAdapter> adapters() override;
    std::vector<DisplayAdapterInfo> displayAdapters() override;
    bool adapterMemory(uint64_t adapterId, AdapterMemoryFigures* figures) override;
    std::vector<AdapterDriverRecord> driverRecords() override;

private:
    struct Entry {
        GraphicsAdapter adapter;
        AdapterMemoryFigures memory;
        AdapterDriverRecord driver;
        bool display = true;
    };
    // Read on every call, so a test may rewrite the file between queries.
    std::vector<Entry> read();

    std::string path;
};
