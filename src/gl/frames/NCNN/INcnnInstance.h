#pragma once
// The process's binding to the `extension` library: library and Vulkan context life, the MEMC and
// super-resolution model operations, the device list, and conversions between GL textures and the
// tightly packed host buffers the library works on. Slot order is fixed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/foundation/extension/IExtension.h"

class TempFramePool;
class Texture2D;

class INcnnInstance {
public:
    virtual bool LoadDynamicLibrary() = 0;
    virtual bool ReleaseDynamicLibrary() = 0;
    virtual bool InitializeVulkanContext() = 0;
    virtual void ReleaseVulkanContext() = 0;
    virtual bool LoadMEMC(const std::string& modelPath, int device) = 0;
    virtual bool ClearMEMCCache() = 0;
    virtual bool ReleaseMEMC() = 0;
    virtual bool IsSupportVulkan() = 0;
    virtual bool CheckDevice() = 0;
    virtual std::shared_ptr<VkDeviceInfoList> GetVkDeviceInfos() = 0;
    virtual int QueryDevice() = 0;
    virtual bool ProcessMEMC(int width, int height, int channels, const uint8_t* first, const uint8_t* second,
                             float t, uint8_t* output, int device) = 0;
    virtual bool LoadRealCuGAN(const std::string& modelPath, int device) = 0;
    virtual bool ClearRealCuGANCache() = 0;
    virtual bool ReleaseRealCuGAN() = 0;
    virtual bool ProcessRealCuGAN(int width, int height, int channels, const uint8_t* input, int32_t scale,
                                  int32_t noise, int32_t tile, uint8_t* output, int device) = 0;
    virtual bool LoadRealESRGAN(const std::string& modelPath, int device) = 0;
    virtual bool ClearRealESRGANCache() = 0;
    virtual bool ReleaseRealESRGAN() = 0;
    virtual bool ProcessRealESRGAN(int width, int height, int channels, const uint8_t* input, int32_t scale,
                                   uint8_t* output, int device) = 0;
    // The texture read back into `destination`, sized to exactly width x height x 3 bytes (R, G, B, rows
    // back to back in texture order), at its own size or drawn scaled to width x height.
    virtual bool CvtGLTextureToNcnnMat(const std::shared_ptr<TempFramePool>& pool, Texture2D* source,
                                       std::vector<uint8_t>& destination) = 0;
    virtual bool CvtGLTextureToNcnnMat(const std::shared_ptr<TempFramePool>& pool, Texture2D* source,
                                       int width, int height, std::vector<uint8_t>& destination) = 0;
    // Draws a buffer of width x height x channels bytes (3 or 4), rows in texture order, into the texture;
    // false when `sourceSize` is smaller than that.
    virtual bool CvtNcnnMatToGLTexture(const std::shared_ptr<TempFramePool>& pool, int width, int height,
                                       int channels, const uint8_t* source, size_t sourceSize,
                                       Texture2D* destination) = 0;
    // Writes the buffer as an image file (3 and 4 channels as RGB(A), rows flipped); nothing when `size`
    // is smaller than width x height x bytes per pixel.
    virtual void SaveMatImage(std::string path, int width, int height, int channels, const uint8_t* data,
                              size_t size) = 0;

protected:
    ~INcnnInstance() = default;
};
