// Small stand-ins of the extension library for the binding's tests. Built in three forms:
// PM_TINY_RECORDING (entry point, release and counters), PM_TINY_UNDERSCORE (the entry point only
// under its "_" name) and PM_TINY_NONE (no entry point at all).

#include <atomic>
#include <cstring>

#include "src/foundation/extension/IExtension.h"

#define PM_TINY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// [0] objects made, [1] objects released, [2] Vulkan contexts created, [3] last MEMC_Load device.
std::atomic<int> gCounters[4];

class TinyExtension final : public IExtension {
public:
    int CreateVulkanContext() override {
        ++gCounters[2];
        return 0;
    }
    void DestroyVulkanContext() override {}
    void ReleaseVulkanResources() override {}
    int MEMC_Load(const char*, int device) override {
        gCounters[3] = device;
        return 0;
    }
    int Reserved4() override { return -1; }
    int MEMC_ClearCache() override { return 0; }
    int MEMC_Destroy() override { return 0; }
    // The plain average of the two frames, whatever t.
    int MEMC_Process(int width, int height, int channels, const uint8_t* first, const uint8_t* second, float,
                     uint8_t* output, int) override {
        const long n = static_cast<long>(width) * height * channels;
        for (long i = 0; i < n; ++i) output[i] = static_cast<uint8_t>((first[i] + second[i] + 1) / 2);
        return 0;
    }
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
    int CheckDevice() override { return 1; }
    std::shared_ptr<VkDeviceInfoList> GetVkDeviceInfos() override {
        auto list = std::make_shared<VkDeviceInfoList>(1);
        list->front().name = "tiny device";
        list->front().supported = true;
        return list;
    }
    int QueryDevice() override { return 0; }
};

// Only the forms with an entry point make objects.
#if defined(PM_TINY_RECORDING) || defined(PM_TINY_UNDERSCORE)
IExtension* Make() {
    ++gCounters[0];
    return new TinyExtension();
}
#endif

}  // namespace

#if defined(PM_TINY_RECORDING)
PM_TINY_EXPORT IExtension* Tm7rWq4ZeLs9NbYc2FoKd6GhUv5XaRt8M() {
    return Make();
}
PM_TINY_EXPORT void ExtensionRelease(IExtension* extension) {
    ++gCounters[1];
    delete static_cast<TinyExtension*>(extension);
}
#elif defined(PM_TINY_UNDERSCORE)
PM_TINY_EXPORT IExtension* _Tm7rWq4ZeLs9NbYc2FoKd6GhUv5XaRt8M() {
    return Make();
}
PM_TINY_EXPORT void ExtensionRelease(IExtension* extension) {
    ++gCounters[1];
    delete static_cast<TinyExtension*>(extension);
}
#else
PM_TINY_EXPORT int NotTheEntryPoint() {
    return 0;
}
#endif

PM_TINY_EXPORT int TinyCounter(int which) {
    return which >= 0 && which < 4 ? gCounters[which].load() : -1;
}
