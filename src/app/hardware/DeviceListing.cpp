/*
 * Builds the device list from the processor name and the adapters, then compares it with the
 * settings and settles which device to use. The back-end verdicts in the environment must be set
 * beforehand, because they decide which NVIDIA adapters are kept. The adapter names recorded by
 * the previous run are read before the new ones replace them. A stored device that is still listed
 * is kept; otherwise a new one is chosen and stored.
 */
#include "src/app/hardware/DeviceListing.h"

#include <algorithm>

#include <QString>

#include "src/app/hardware/AppLog.h"
#include "src/app/hardware/SystemFacts.h"
#include "src/foundation/utils/Configurations.h"
#include "src/foundation/utils/SettingsAccess.h"
#include "src/foundation/utils/SettingsSchema.h"

namespace {

constexpr int kFeatureLevel12_0 = 0xc000;

bool Contains(const std::string& text, const char* part) {
    return QString::fromStdString(text).contains(QLatin1String(part), Qt::CaseInsensitive);
}

}  // namespace

DeviceListing::DeviceListing(StoreLink store, AdapterQueries& adapters, Options options)
    : store(std::move(store)), adapters(adapters), options(std::move(options)) {}

void DeviceListing::listD3D12Devices(InferenceEnvironment& environment) {
    std::vector<std::string> hardwareList;
    std::vector<HardwareDevice> devices;

    // A processor without a readable name stays "CPU" and is left out of the recorded list.
    const std::string description = SystemFacts::processorName(options.cpuinfo);
    if (description != "CPU")
        hardwareList.push_back(QString::fromStdString(description).trimmed().toStdString());
    devices.push_back({description, "CPU", -1, 0, false, 0});

    // Both lists follow the order of the same source, so one position names the same adapter in
    // each. The plain list is needed for its dedicatedMemory, the fallback when the memory query
    // gave no limit.
    const std::vector<GraphicsAdapter> listed = adapters.source().adapters();
    const std::vector<DmlAdapterInfo> dml = adapters.getDmlDevices(true);
    std::string nvidiaCandidate;
    const uint64_t mib = 1ull << 20;
    for (size_t position = 0; position < dml.size(); ++position) {
        const DmlAdapterInfo& adapter = dml[position];
        // Skipped adapters still use up a position, so device indices can have gaps: with a
        // Microsoft adapter at 0 the next card keeps index 1.
        if (Contains(adapter.name, "microsoft") || adapter.featureLevel < kFeatureLevel12_0) continue;
        hardwareList.push_back(adapter.name);
        uint64_t memory = adapter.dedicatedLimit;
        // The names are compared because the lists come from two separate calls and might differ.
        if (memory == 0 && position < listed.size() && listed[position].description == adapter.name)
            memory = listed[position].dedicatedMemory;
        const bool nvidia = Contains(adapter.name, "nvidia");
        bool keep = true;
        if (nvidia) {
            // An NVIDIA card needs 1970 MiB when ONNX Runtime can use the GPU and 3000 MiB when
            // only TensorRT can; with neither it is left out. A 2048 MiB card is therefore kept in
            // the first case and dropped in the second. Other makers' adapters have no memory
            // limit here.
            keep = environment.onnxGpuSupported ? memory >= 1970 * mib
                                                : environment.tensorRtSupported && memory >= 3000 * mib;
            nvidiaCandidate = adapter.name;
        }
        if (keep)
            devices.push_back({adapter.name, adapter.name, static_cast<int>(position), adapter.featureLevel,
                               adapter.hardware, static_cast<int64_t>(memory)});
    }
    environment.hardwareDevices = devices;

    APP_LOG_INFO("DirectXProbe.exe:");
    for (const auto& device : devices)
        APP_LOG_INFO("Device[%d]DevName:%s\tFeatureLevel:%d\tGPUMem:%lld", device.deviceIndex,
                     device.description.c_str(), device.featureLevel,
                     static_cast<long long>(device.gpuMemory));

    const auto settings = store.get();
    const std::vector<std::string> recorded =
        SettingsAccess::GetStrings(settings.get(), SettingsSchema::HardwareList());
    // Order doesn't count: recorded A, B against present B, A is no change, while A, C is one.
    // With nothing recorded yet, any present entry counts as a change.
    bool changed = recorded.size() != hardwareList.size();
    for (const auto& entry : hardwareList)
        if (std::find(recorded.begin(), recorded.end(), entry) == recorded.end()) changed = true;
    environment.hardwareChanged = changed;
    SettingsAccess::SetStrings(settings.get(), SettingsSchema::HardwareList(), hardwareList);

    const std::string stored = SettingsAccess::GetString(settings.get(), SettingsSchema::AiDeviceName());
    bool missing = false;
    if (!stored.empty() && stored != "CPU") {
        missing = std::none_of(devices.begin(), devices.end(),
                               [&](const HardwareDevice& device) { return device.name == stored; });
    }
    environment.deviceMissing = missing;

    std::string choice = stored;
    // A stored choice is replaced only when it is empty or no longer listed. The NVIDIA candidate
    // comes first, and with several such cards it is the last one found.
    if (stored.empty() || missing) {
        choice = nvidiaCandidate;
        if (choice.empty()) {
            uint64_t most = 0;
            choice = "CPU";
            for (size_t i = 0; i < dml.size(); ++i) {
                if (!dml[i].hardware || Contains(dml[i].name, "microsoft")) continue;
                uint64_t memory = dml[i].dedicatedLimit;
                if (memory == 0 && i < listed.size()) memory = listed[i].dedicatedMemory;
                // Starting from 0 with a strict comparison, an adapter without known memory never
                // displaces the CPU, and of two equal adapters the first wins.
                if (memory > most) {
                    most = memory;
                    choice = dml[i].name;
                }
            }
        }
        SettingsAccess::SetString(settings.get(), SettingsSchema::AiDeviceName(), choice);
    }
    if (choice.empty()) {
        choice = "CPU";
        SettingsAccess::SetString(settings.get(), SettingsSchema::AiDeviceName(), choice);
    }
    environment.setHardwareName(choice);
    // Saved once at the end, after both the hardware list and the device name have been set.
    if (settings) settings->Save();
}
