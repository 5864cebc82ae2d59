#pragma once
// The interface of the `extension` library, shared by the library and the binding that loads it.
// The library's entry point answers a new object; the binding hands it back through the library's
// release function, so the library that made it destroys it with its own allocator.
// Slot order is fixed; int answers are 0 for success unless stated.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One Vulkan device as the library lists it.
struct VkDeviceInfo {
    int32_t index = 0;
    std::string name;
    uint32_t apiVersion = 0;
    uint32_t driverVersion = 0;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    // The device's Vulkan version is high enough for the library (1.2 or later).
    bool supported = false;
    uint32_t deviceType = 0;
    int32_t reserved = 0;
};

using VkDeviceInfoList = std::vector<VkDeviceInfo>;

class IExtension {
public:
    virtual int CreateVulkanContext() = 0;                         // 0
    virtual void DestroyVulkanContext() = 0;                       // 1
    virtual void ReleaseVulkanResources() = 0;                     // 2
    virtual int MEMC_Load(const char* modelPath, int device) = 0;  // 3
    virtual int Reserved4() = 0;                                   // 4
    virtual int MEMC_ClearCache() = 0;                             // 5
    virtual int MEMC_Destroy() = 0;                                // 6
    // Frames of width x height x channels bytes (3 or 4), rows back to back; t in [0, 1].
    virtual int MEMC_Process(int width, int height, int channels, const uint8_t* first, const uint8_t* second,
                             float t, uint8_t* output, int device) = 0;  // 7
    virtual int RealCuGAN_Load(const char* modelPath, int device) = 0;   // 8
    virtual int RealCuGAN_ClearCache() = 0;                              // 9
    virtual int RealCuGAN_Destroy() = 0;                                 // 10
    virtual int RealCuGAN_Process(int width, int height, int channels, const uint8_t* input, int32_t scale,
                                  int32_t noise, int32_t tile, uint8_t* output, int device) = 0;  // 11
    virtual int Reserved12() = 0;                                                                 // 12
    virtual int RealESRGAN_Load(const char* modelPath, int device) = 0;                           // 13
    virtual int RealESRGAN_ClearCache() = 0;                                                      // 14
    virtual int RealESRGAN_Destroy() = 0;                                                         // 15
    virtual int RealESRGAN_Process(int width, int height, int channels, const uint8_t* input, int32_t scale,
                                   uint8_t* output, int device) = 0;  // 16
    virtual int Reserved17() = 0;                                     // 17
    virtual void ReleaseAll() = 0;                                    // 18
    // 1 when a Vulkan device can be used.
    virtual int CheckDevice() = 0;                                     // 19
    virtual std::shared_ptr<VkDeviceInfoList> GetVkDeviceInfos() = 0;  // 20
    // The default device index; -1 for the processor.
    virtual int QueryDevice() = 0;  // 21

protected:
    // Never destroyed through the interface: the library's release function destroys it.
    ~IExtension() = default;
};

// The library's exported symbols: the entry point and the release of what it answered.
#define PM_EXTENSION_ENTRY_NAME "Tm7rWq4ZeLs9NbYc2FoKd6GhUv5XaRt8M"
#define PM_EXTENSION_RELEASE_NAME "ExtensionRelease"
extern "C" {
using ExtensionEntryFunction = IExtension* (*)();
using ExtensionReleaseFunction = void (*)(IExtension*);
}
