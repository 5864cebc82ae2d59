/*
 * Answers each query with nothing: the three lists are empty, and a memory query fails without
 * touching its output.
 */
#include "src/platform/adapters/NoAdapterSource.h"

std::vector<GraphicsAdapter> NoAdapterSource::adapters() {
    return {};
}

std::vector<DisplayAdapterInfo> NoAdapterSource::displayAdapters() {
    return {};
}

bool NoAdapterSource::adapterMemory(uint64_t, AdapterMemoryFigures*) {
    return false;
}

std::vector<AdapterDriverRecord> NoAdapterSource::driverRecords() {
    return {};
}
