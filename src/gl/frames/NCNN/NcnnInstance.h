#pragma once
// The binding to the `extension` library. It probes the Vulkan devices through the loader when it is
// made, loads the library once on first use (the Vulkan build when a device of Vulkan 1.2 or later is
// there, else the processor build) and then creates the library's Vulkan context, forwards the model
// operations, and converts between GL textures and the packed host buffers the library works on.
// Loading and releasing are serialised; model operations must not run while the library is released.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "src/gl/frames/NCNN/INcnnInstance.h"

class DynamicLoading;
class GLPainter;

namespace vk {
class DynamicLoader;
class DispatchLoaderDynamic;
}  // namespace vk

class NcnnInstance final : public INcnnInstance {
public:
    // The library files in the program folder: the Vulkan build and the processor build.
    static constexpr const char* kVulkanLibraryFile = "/libextension.so";
    static constexpr const char* kCpuLibraryFile = "/libextension-cpu.so";
    static constexpr const char* kVulkanLoader = "libvulkan.so.1";

    // Probes Vulkan through the loader library `vulkanLoader`; the extension libraries are looked up
    // in `libraryFolder` (the program's folder when empty). Never throws.
    explicit NcnnInstance(std::string vulkanLoader = kVulkanLoader, std::string libraryFolder = "");
    ~NcnnInstance();
    NcnnInstance(const NcnnInstance&) = delete;
    NcnnInstance& operator=(const NcnnInstance&) = delete;

    bool LoadDynamicLibrary() override;
    bool ReleaseDynamicLibrary() override;
    bool InitializeVulkanContext() override;
    void ReleaseVulkanContext() override;
    bool LoadMEMC(const std::string& modelPath, int device) override;
    bool ClearMEMCCache() override;
    bool ReleaseMEMC() override;
    bool IsSupportVulkan() override;
    bool CheckDevice() override;
    std::shared_ptr<VkDeviceInfoList> GetVkDeviceInfos() override;
    int QueryDevice() override;
    bool ProcessMEMC(int width, int height, int channels, const uint8_t* first, const uint8_t* second,
                     float t, uint8_t* output, int device) override;
    bool LoadRealCuGAN(const std::string& modelPath, int device) override;
    bool ClearRealCuGANCache() override;
    bool ReleaseRealCuGAN() override;
    bool ProcessRealCuGAN(int width, int height, int channels, const uint8_t* input, int32_t scale,
                          int32_t noise, int32_t tile, uint8_t* output, int device) override;
    bool LoadRealESRGAN(const std::string& modelPath, int device) override;
    bool ClearRealESRGANCache() override;
    bool ReleaseRealESRGAN() override;
    bool ProcessRealESRGAN(int width, int height, int channels, const uint8_t* input, int32_t scale,
                           uint8_t* output, int device) override;
    bool CvtGLTextureToNcnnMat(const std::shared_ptr<TempFramePool>& pool, Texture2D* source,
                               std::vector<uint8_t>& destination) override;
    bool CvtGLTextureToNcnnMat(const std::shared_ptr<TempFramePool>& pool, Texture2D* source, int width,
                               int height, std::vector<uint8_t>& destination) override;
    bool CvtNcnnMatToGLTexture(const std::shared_ptr<TempFramePool>& pool, int width, int height,
                               int channels, const uint8_t* source, size_t sourceSize,
                               Texture2D* destination) override;
    void SaveMatImage(std::string path, int width, int height, int channels, const uint8_t* data,
                      size_t size) override;

    // A device of Vulkan 1.2 or later is assumed usable (the probe's answer until the library says).
    bool IsVulkanDeviceReady() const { return mVulkanDeviceReady.load(); }
    // The library file the last load chose; empty before.
    std::string GetLibraryPath() const;

private:
    void Probe();
    bool VulkanReady() const { return mSupportVulkan.load() && mVulkanDeviceReady.load(); }
    bool LibraryReady() const { return mExtensionLibrary != nullptr && mExtension != nullptr; }
    // Loads the library (and creates its Vulkan context when Vulkan is ready) unless it is loaded;
    // true when it is ready.
    bool EnsureLibrary();
    bool LoadLocked();
    // Hands the library's object back through its release function and drops the library.
    void DropLocked();
    bool ReadTexture(const std::shared_ptr<TempFramePool>& pool, Texture2D* source, int width, int height,
                     bool resample, std::vector<uint8_t>& destination);

    std::atomic<bool> mSupportVulkan{false};
    std::atomic<bool> mVulkanDeviceReady{false};
    std::unique_ptr<vk::DynamicLoader> mVulkanDynamicLoader;
    std::unique_ptr<vk::DispatchLoaderDynamic> mVulkanDispatcher;
    void* mVulkanInstance = nullptr;
    std::unique_ptr<DynamicLoading> mExtensionLibrary;
    IExtension* mExtension = nullptr;
    ExtensionReleaseFunction mRelease = nullptr;
    std::string mLoaderName;
    std::string mLibraryFolder;
    std::string mLibraryPath;
    mutable std::recursive_mutex mLibraryMutex;
};
