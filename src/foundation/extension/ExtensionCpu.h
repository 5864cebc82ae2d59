#pragma once
// The extension library's implementation: frame interpolation by dense optical flow on the
// processor, Vulkan devices listed through the system loader. Every device index computes on the
// processor; the super-resolution networks are not offered (-1). Built twice: with
// PM_EXTENSION_WITH_VULKAN it lists the devices, without it (the "-cpu" library) it lists none.

#include "src/foundation/extension/IExtension.h"

class ExtensionCpu final : public IExtension {
public:
    int CreateVulkanContext() override;
    void DestroyVulkanContext() override {}
    void ReleaseVulkanResources() override {}
    int MEMC_Load(const char* modelPath, int device) override;
    int Reserved4() override { return -1; }
    int MEMC_ClearCache() override { return 0; }
    int MEMC_Destroy() override { return 0; }
    int MEMC_Process(int width, int height, int channels, const uint8_t* first, const uint8_t* second,
                     float t, uint8_t* output, int device) override;
    int RealCuGAN_Load(const char*, int) override { return -1; }
    int RealCuGAN_ClearCache() override { return -1; }
    int RealCuGAN_Destroy() override { return -1; }
    int RealCuGAN_Process(int, int, int, const uint8_t*, int32_t, int32_t, int32_t, uint8_t*, int) override {
        return -1;
    }
    int Reserved12() override { return -1; }
    int RealESRGAN_Load(const char*, int) override { return -1; }
    int RealESRGAN_ClearCache() override { return -1; }
    int RealESRGAN_Destroy() override { return -1; }
    int RealESRGAN_Process(int, int, int, const uint8_t*, int32_t, uint8_t*, int) override { return -1; }
    int Reserved17() override { return -1; }
    void ReleaseAll() override {}
    int CheckDevice() override;
    std::shared_ptr<VkDeviceInfoList> GetVkDeviceInfos() override;
    int QueryDevice() override;
};
