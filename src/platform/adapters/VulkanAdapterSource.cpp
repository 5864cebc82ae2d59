/*
 * Joins two views of the machine: Vulkan physical devices for the inference list, and the card
 * folders under the DRM root for display adapters, memory and drivers. The Vulkan list is filled
 * once per source, from the cache or a short-lived instance, and shared by all later queries. The
 * cards are scanned afresh on each query and borrow their names from the Vulkan list by vendor and
 * device number. The identifier built in cards() is what adapterMemory() searches for, so both
 * must go through that method.
 */
#include "src/platform/adapters/VulkanAdapterSource.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include <vulkan/vulkan.h>

#include "src/foundation/utils/Logging.h"

namespace {

constexpr int kFeatureLevel12_0 = 0xc000;

// Lists the physical devices through a short-lived instance; empty when there is no loader or
// no driver (`loader` false when no instance could be made).
std::vector<VulkanDeviceRecord> EnumerateVulkan(bool* loader) {
    std::vector<VulkanDeviceRecord> result;
    if (loader) *loader = false;
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "Pixelmend";
    app.apiVersion = VK_API_VERSION_1_0;
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    VkInstance instance = VK_NULL_HANDLE;
    // The loader flag is still false here, which lets the caller tell a failed instance from one
    // that works but has no devices.
    if (vkCreateInstance(&info, nullptr, &instance) != VK_SUCCESS) return result;
    if (loader) *loader = true;
    uint32_t count = 0;
    // The usual two-step query: the first call gives the count, the second fills the array.
    if (vkEnumeratePhysicalDevices(instance, &count, nullptr) == VK_SUCCESS && count > 0) {
        std::vector<VkPhysicalDevice> devices(count);
        // VK_INCOMPLETE is a positive code and errors are negative, so this test accepts a partial
        // list, which happens when a device appears between the two calls.
        if (vkEnumeratePhysicalDevices(instance, &count, devices.data()) >= VK_SUCCESS) {
            // The second call writes back how many handles it filled; without the resize, leftover
            // null handles would be queried below.
            devices.resize(count);
            for (VkPhysicalDevice device : devices) {
                VkPhysicalDeviceProperties properties{};
                vkGetPhysicalDeviceProperties(device, &properties);
                VkPhysicalDeviceMemoryProperties memory{};
                vkGetPhysicalDeviceMemoryProperties(device, &memory);
                VulkanDeviceRecord entry;
                entry.adapter.description = properties.deviceName;
                entry.adapter.vendorId = properties.vendorID;
                entry.deviceId = properties.deviceID;
                entry.adapter.hardware = properties.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU;
                // The level follows from the device type alone; the device's own capabilities are
                // not asked for.
                entry.adapter.featureLevel = entry.adapter.hardware ? kFeatureLevel12_0 : 0;
                // A software device's "device-local" heap is system memory: it has no video memory.
                for (uint32_t i = 0; i < memory.memoryHeapCount; ++i) {
                    const VkMemoryHeap& heap = memory.memoryHeaps[i];
                    // Heaps are summed by kind: a hardware device with an 8 GiB device-local heap
                    // and a 16 GiB plain one reports 8 dedicated and 16 shared, while a CPU device
                    // with one 16 GiB heap reports 0 and 16.
                    if ((heap.flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) && entry.adapter.hardware)
                        entry.adapter.dedicatedMemory += heap.size;
                    else
                        entry.adapter.sharedMemory += heap.size;
                }
                result.push_back(entry);
            }
        }
    }
    vkDestroyInstance(instance, nullptr);
    return result;
}

// Returns the first line without trailing blanks or line ends; a missing file and an empty one
// both give an empty string.
std::string ReadLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    if (file) std::getline(file, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// On failure the target keeps its value, so callers that ignore the result rely on having set it
// to 0 beforehand.
bool ReadNumber(const std::string& path, uint64_t* value) {
    const std::string text = ReadLine(path);
    if (text.empty()) return false;
    char* end = nullptr;
    // Base 0 follows the prefix: sysfs writes identifiers as "0x10de", read as 4318, and memory
    // sizes as plain decimals.
    const unsigned long long number = std::strtoull(text.c_str(), &end, 0);
    if (end == text.c_str()) return false;
    *value = number;
    return true;
}

std::string ProviderOf(uint32_t vendor) {
    switch (vendor) {
        case 0x8086:
            return "Intel Corporation";
        case 0x10de:
            return "NVIDIA";
        case 0x1002:
            return "Advanced Micro Devices, Inc.";
        default:
            return std::string();
    }
}

}  // namespace

// The interface's destructor is defined here for all the sources, so a program using any of them
// must link this file.
IAdapterSource::~IAdapterSource() = default;

VulkanAdapterSource::VulkanAdapterSource(std::string drmRoot, std::string cacheFile)
    : drmRoot(std::move(drmRoot)), cacheFile(std::move(cacheFile)) {}

// Makes and drops an instance on each call and keeps nothing, unlike hasLoader(), whose listing
// serves the later queries.
bool VulkanAdapterSource::available() {
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.apiVersion = VK_API_VERSION_1_0;
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    VkInstance instance = VK_NULL_HANDLE;
    if (vkCreateInstance(&info, nullptr, &instance) != VK_SUCCESS) return false;
    vkDestroyInstance(instance, nullptr);
    return true;
}

const std::vector<VulkanAdapterSource::Device>& VulkanAdapterSource::devices(bool* loader) {
    // Concurrent first callers wait here until one of them has finished the listing, so the fields
    // read after this block no longer change.
    std::call_once(listed, [this] {
        if (cacheFile.empty()) {
            vulkanDevices = EnumerateVulkan(&loaderFound);
            return;
        }
        const VulkanDeviceCache cache(cacheFile, drmRoot);
        // Taken before the listing, so if a driver changes while the devices are being listed, the
        // stored fingerprint is the old one and the next run lists them again.
        const std::vector<std::string> fingerprint = cache.fingerprint();
        if (cache.load(fingerprint, &vulkanDevices, &loaderFound)) {
            LOG_INFO("Vulkan devices taken from %s (%d): nothing that decides them changed",
                     cacheFile.c_str(), static_cast<int>(vulkanDevices.size()));
            return;
        }
        vulkanDevices = EnumerateVulkan(&loaderFound);
        // A failed instance is tried again next time rather than remembered.
        if (!loaderFound) return;
        LOG_INFO("Vulkan devices listed (%d), kept in %s", static_cast<int>(vulkanDevices.size()),
                 cacheFile.c_str());
        cache.store(fingerprint, vulkanDevices, loaderFound);
    });
    if (loader) *loader = loaderFound;
    return vulkanDevices;
}

bool VulkanAdapterSource::hasLoader() {
    bool loader = false;
    devices(&loader);
    return loader;
}

std::vector<GraphicsAdapter> VulkanAdapterSource::adapters() {
    std::vector<GraphicsAdapter> result;
    for (const Device& device : devices()) result.push_back(device.adapter);
    return result;
}

// Builds one record for each DRM card that has a vendor file, in card number order.
std::vector<VulkanAdapterSource::Card> VulkanAdapterSource::cards() {
    std::vector<Card> result;
    // The whole name must match, which leaves out connector entries such as "card0-HDMI-A-1" and
    // render nodes.
    static const std::regex cardName("card([0-9]+)");
    std::vector<std::pair<int, std::string>> found;
    std::error_code error;
    // With the error code, a missing DRM root gives an empty range instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(drmRoot, error)) {
        std::smatch match;
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, match, cardName))
            found.emplace_back(std::stoi(match[1]), entry.path().string());
    }
    if (found.empty()) return result;
    // Sorts by the parsed number, so card2 comes before card10, which sorting by name would
    // reverse.
    std::sort(found.begin(), found.end());
    // Fetched only once a card is found, so a machine without cards does not start a Vulkan
    // listing from here.
    const std::vector<Device>& vulkan = devices();
    for (auto& [index, folder] : found) {
        Card card;
        card.folder = folder + "/device";
        uint64_t vendor = 0;
        uint64_t device = 0;
        // A card without a readable vendor has nothing to be identified by and is skipped; a
        // missing device number just stays 0.
        if (!ReadNumber(card.folder + "/vendor", &vendor)) continue;
        ReadNumber(card.folder + "/device", &device);
        card.vendorId = static_cast<uint32_t>(vendor);
        card.deviceId = static_cast<uint32_t>(device);
        // Packs card number plus 1, vendor and device: card0 with 0x10de and 0x2204 becomes
        // 0x110de2204. The card number keeps two identical boards apart, and the identifier
        // changes if the kernel numbers the cards differently.
        card.adapterId =
            (static_cast<uint64_t>(index) + 1) << 32 | (vendor & 0xffff) << 16 | (device & 0xffff);
        {
            std::ifstream file(card.folder + "/uevent");
            std::string line;
            while (std::getline(file, line))
                if (line.rfind("DRIVER=", 0) == 0) card.driver = line.substr(7);
        }
        // Compares models, not slots: two boards of the same model get the same name, and the last
        // match wins.
        for (const Device& v : vulkan)
            if (v.adapter.vendorId == card.vendorId && v.deviceId == card.deviceId)
                card.description = v.adapter.description;
        // A card Vulkan does not list is named after its kernel driver, for example "amdgpu
        // 1002:73bf", or "display 1002:73bf" when the driver is unknown too.
        if (card.description.empty()) {
            char text[64];
            std::snprintf(text, sizeof text, " %04x:%04x", card.vendorId, card.deviceId);
            card.description = (card.driver.empty() ? std::string("display") : card.driver) + text;
        }
        result.push_back(card);
    }
    return result;
}

std::vector<DisplayAdapterInfo> VulkanAdapterSource::displayAdapters() {
    std::vector<DisplayAdapterInfo> result;
    for (auto& card : cards()) {
        DisplayAdapterInfo info;
        info.adapterId = card.adapterId;
        info.description = card.description;
        char id[64];
        std::snprintf(id, sizeof id, "PCI\\VEN_%04X&DEV_%04X", card.vendorId, card.deviceId);
        info.hardwareId = id;
        info.compatibleId = ReadLine(card.folder + "/modalias");
        result.push_back(info);
    }
    return result;
}

bool VulkanAdapterSource::adapterMemory(uint64_t adapterId, AdapterMemoryFigures* figures) {
    for (auto& card : cards()) {
        if (card.adapterId != adapterId) continue;
        AdapterMemoryFigures values;
        // Drivers without these files (most but amdgpu) give no figures, like a failed query.
        if (!ReadNumber(card.folder + "/mem_info_vram_total", &values.dedicatedLimit)) return false;
        // Only the total read above is required; any of these three that cannot be read stays 0.
        ReadNumber(card.folder + "/mem_info_vram_used", &values.dedicatedResident);
        ReadNumber(card.folder + "/mem_info_gtt_total", &values.sharedLimit);
        ReadNumber(card.folder + "/mem_info_gtt_used", &values.sharedResident);
        if (figures) *figures = values;
        return true;
    }
    return false;
}

std::vector<AdapterDriverRecord> VulkanAdapterSource::driverRecords() {
    std::vector<AdapterDriverRecord> result;
    struct utsname system {};
    const std::string kernel = ::uname(&system) == 0 ? std::string(system.release) : std::string();
    for (auto& card : cards()) {
        AdapterDriverRecord record;
        record.description = card.description;
        record.provider = ProviderOf(card.vendorId);
        record.driverVersion = ReadLine("/sys/module/" + card.driver + "/version");
        // A module without a version file of its own is shown with the kernel release instead.
        if (record.driverVersion.empty()) record.driverVersion = kernel;
        AdapterMemoryFigures figures;
        // Scans the cards again by identifier; when it fails, the record stays in the list with
        // both sizes 0.
        if (adapterMemory(card.adapterId, &figures)) {
            record.dedicatedMemory = figures.dedicatedLimit;
            record.sharedMemory = figures.sharedLimit;
        }
        result.push_back(record);
    }
    return result;
}
