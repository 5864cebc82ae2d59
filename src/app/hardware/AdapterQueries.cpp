/*
 * Turns what the adapter source reports into the lists and records the application reads. Two
 * lists meet here: the plain adapters, whose order gives a device its index, and the display
 * adapters, which carry the id needed to ask for memory figures. getDmlDevices joins them by
 * description, and getGpuMemoryInfo picks one entry of that joined list and adds the host memory
 * from SystemFacts. No result is cached, so a call asks the source again.
 */
#include "src/app/hardware/AdapterQueries.h"

#include <QString>

#include "src/app/hardware/AppLog.h"
#include "src/app/hardware/SystemFacts.h"

AdapterQueries::AdapterQueries(std::shared_ptr<IAdapterSource> source)
    : adapterSource(source ? std::move(source) : IAdapterSource::Create()) {}

std::vector<DmlAdapterInfo> AdapterQueries::enumDxgiAdapters() {
    std::vector<DmlAdapterInfo> list;
    for (const auto& adapter : adapterSource->adapters()) {
        DmlAdapterInfo info;
        info.name = adapter.description;
        info.hardware = adapter.hardware;
        info.featureLevel = adapter.featureLevel;
        list.push_back(info);
    }
    return list;
}

// Returns one entry per adapter in the order of enumDxgiAdapters, because callers use the position
// as device index; an entry must never be dropped or moved here. Without withMemory the display
// list stays empty, the join finds nothing and the four memory values remain 0.
std::vector<DmlAdapterInfo> AdapterQueries::getDmlDevices(bool withMemory) {
    const std::vector<DmlAdapterInfo> adapters = enumDxgiAdapters();
    std::vector<AdapterMemoryInfo> displays;
    if (withMemory) {
        displays = listDisplayAdapters();
        // The result of the query is not tested: on failure nothing is written, so that display
        // keeps the values it came with.
        for (auto& display : displays)
            queryAdapterMemory(display.adapterId, &display.dedicatedLimit, &display.sharedLimit,
                               &display.dedicatedResident, &display.sharedResident);
    }
    APP_LOG_INFO("getDmlDevices %d", static_cast<int>(adapters.size()));
    std::vector<DmlAdapterInfo> result;
    for (DmlAdapterInfo info : adapters) {
        // The last display adapter of the same description gives the figures.
        for (const auto& display : displays) {
            if (display.description != info.name) continue;
            info.dedicatedLimit = display.dedicatedLimit;
            info.sharedLimit = display.sharedLimit;
            info.dedicatedResident = display.dedicatedResident;
            info.sharedResident = display.sharedResident;
        }
        result.push_back(info);
    }
    APP_LOG_INFO("getDmlDevices  result %d", static_cast<int>(result.size()));
    return result;
}

std::vector<AdapterMemoryInfo> AdapterQueries::listDisplayAdapters() {
    std::vector<AdapterMemoryInfo> list;
    for (const auto& display : adapterSource->displayAdapters()) {
        AdapterMemoryInfo info;
        info.adapterId = display.adapterId;
        info.description = display.description;
        info.hardwareId = display.hardwareId;
        info.compatibleId = display.compatibleId;
        list.push_back(info);
    }
    return list;
}

// Writes through the pointers only after the source has answered, so on false the caller's
// variables are untouched. A null pointer skips that figure.
bool AdapterQueries::queryAdapterMemory(uint64_t adapterId, uint64_t* dedicatedLimit, uint64_t* sharedLimit,
                                        uint64_t* dedicatedResident, uint64_t* sharedResident) {
    AdapterMemoryFigures figures;
    if (!adapterSource->adapterMemory(adapterId, &figures)) return false;
    if (dedicatedLimit) *dedicatedLimit = figures.dedicatedLimit;
    if (sharedLimit) *sharedLimit = figures.sharedLimit;
    if (dedicatedResident) *dedicatedResident = figures.dedicatedResident;
    if (sharedResident) *sharedResident = figures.sharedResident;
    return true;
}

DeviceMemoryInfo AdapterQueries::getGpuMemoryInfo(int hardwareIndex) {
    DeviceMemoryInfo record;
    uint64_t total = 0;
    uint64_t available = 0;
    if (SystemFacts::physicalMemory(&total, &available)) {
        record.hostTotal = static_cast<int64_t>(total);
        // Available is capped at the total because the subtraction is unsigned: a total of 16000
        // with 16500 available gives 0 used instead of wrapping to a huge number.
        record.hostUsed = static_cast<int64_t>(total - std::min(total, available));
    }
    // With no device chosen the record carries host memory only, and the adapter queries are
    // spared.
    if (hardwareIndex == -1) return record;
    const auto devices = getDmlDevices(true);
    for (const auto& device : devices) {
        if (QString::fromStdString(device.name).contains("microsoft", Qt::CaseInsensitive)) continue;
        // The software adapter is no graphics memory worth a line either.
        if (!device.hardware) continue;
        // Shifting by 20 turns bytes into MiB: 8589934592 is logged as 8192.
        APP_LOG_INFO(
            "[%s]GPUMemory dedicated: %dMB / %dMB, shared: %dMB / %dMB", device.name.c_str(),
            static_cast<int>(device.dedicatedResident >> 20), static_cast<int>(device.dedicatedLimit >> 20),
            static_cast<int>(device.sharedResident >> 20), static_cast<int>(device.sharedLimit >> 20));
    }
    // The index counts the whole list, including the adapters the log loop skipped. Negative
    // values other than -1 get as far as this test, which must come before the cast to size_t; an
    // index out of range leaves the adapter figures as the record was created.
    if (hardwareIndex >= 0 && static_cast<size_t>(hardwareIndex) < devices.size()) {
        const auto& chosen = devices[static_cast<size_t>(hardwareIndex)];
        record.dedicatedTotal = static_cast<int64_t>(chosen.dedicatedLimit);
        record.sharedTotal = static_cast<int64_t>(chosen.sharedLimit);
        record.dedicatedUsed = static_cast<int64_t>(chosen.dedicatedResident);
        record.sharedUsed = static_cast<int64_t>(chosen.sharedResident);
    }
    return record;
}
