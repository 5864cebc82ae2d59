#pragma once
// The Vulkan devices of the last listing, kept in a JSON file under the identity of everything
// that decides them: the loader, the driver and layer manifests with the libraries they name, the
// DRM cards, the kernel, the memory size and the loader's environment. A listing loads every
// installed driver (LLVM among them) and holds the dynamic loader's lock meanwhile; with nothing
// of that changed, the kept list is the list a new listing would give.

#include <cstdint>
#include <string>
#include <vector>

#include "src/platform/adapters/IAdapterSource.h"

// One Vulkan physical device as the adapter list needs it.
struct VulkanDeviceRecord {
    GraphicsAdapter adapter;
    uint32_t deviceId = 0;
};

class VulkanDeviceCache {
public:
    // `file`: where the list is kept; `drmRoot`: the folder holding the card* entries.
    VulkanDeviceCache(std::string file, std::string drmRoot);

    // The identity the kept list is valid for, one line per thing read (names, sizes, times).
    std::vector<std::string> fingerprint() const;
    // The kept list when it was stored under `current`; false when missing, unreadable or stale.
    bool load(const std::vector<std::string>& current, std::vector<VulkanDeviceRecord>* devices,
              bool* loader) const;
    // Replaces the kept list (whole or not at all); a failure is logged and changes nothing else.
    void store(const std::vector<std::string>& current, const std::vector<VulkanDeviceRecord>& devices,
               bool loader) const;

private:
    std::string file;
    std::string drmRoot;
};
