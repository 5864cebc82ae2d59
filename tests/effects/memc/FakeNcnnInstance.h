/*
 * Stands in for the network binding: it answers from public fields and logs what was asked,
 * computing nothing but constant bytes. Loading is expected on another thread, so this class
 * changes `held`, the load log and the library and context counters under one mutex, and a held
 * LoadMEMC sleeps on the condition variable until Open(). The processing and texture members take
 * no lock; the tests read their records once the effect's call has returned. Tests change the
 * answers only while no loading runs.
 */
#pragma once
// A binding that records the calls made on it and answers as configured: the frame interpolation
// tests run without the `extension` library.

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "src/gl/frames/NCNN/INcnnInstance.h"
#include "src/gl/opengl/Texture2D.h"

class FakeNcnnInstance : public INcnnInstance {
public:
    bool checkDevice = true;
    bool supportVulkan = true;
    // A device's index is its position here; an empty list makes QueryDevice answer -1, the
    // processor.
    VkDeviceInfoList devices;
    // Device indices whose LoadMEMC succeeds.
    std::vector<int> loadSucceedsOn{-1};
    bool releaseSucceeds = true;

    // While set, LoadMEMC waits until Open() is called.
    void Hold() {
        std::lock_guard lock(mutex);
        held = true;
    }
    void Open() {
        {
            // The flag changes under the mutex, so a loader between testing it and falling asleep
            // cannot miss the wake-up. The scope ends before the notify so that the woken thread
            // finds the mutex free.
            std::lock_guard lock(mutex);
            held = false;
        }
        changed.notify_all();
    }
    std::vector<std::pair<std::string, int>> LoadCalls() {
        // Answers a copy, so a test can look at the log while a loading still runs.
        std::lock_guard lock(mutex);
        return loadCalls;
    }
    int libraryLoads = 0;
    int vulkanInits = 0;
    int cacheClears = 0;
    struct ProcessCall {
        int width, height, channels, device;
        float t;
    };
    std::vector<ProcessCall> processCalls;
    // Sizes asked of the scaled read-back (0 x 0 for the own-size form).
    std::vector<std::pair<int, int>> readSizes;
    // The value every read-back pixel byte gets, and the one the interpolation writes.
    uint8_t readValue = 40;
    uint8_t resultValue = 99;
    bool convertSucceeds = true;

    bool LoadDynamicLibrary() override {
        std::lock_guard lock(mutex);
        ++libraryLoads;
        return true;
    }
    bool ReleaseDynamicLibrary() override { return true; }
    bool InitializeVulkanContext() override {
        std::lock_guard lock(mutex);
        ++vulkanInits;
        return true;
    }
    void ReleaseVulkanContext() override {}
    bool LoadMEMC(const std::string& path, int device) override {
        std::unique_lock lock(mutex);
        // Logged before the wait, so a held loading already shows in LoadCalls(); the wait gives
        // the mutex back meanwhile.
        loadCalls.emplace_back(path, device);
        changed.wait(lock, [this] { return !held; });
        // With the default {-1}, device -1 loads and device 0 fails; an empty list fails them all.
        for (int d : loadSucceedsOn)
            if (d == device) return true;
        return false;
    }
    bool ClearMEMCCache() override {
        ++cacheClears;
        return true;
    }
    bool ReleaseMEMC() override { return releaseSucceeds; }
    bool IsSupportVulkan() override { return supportVulkan; }
    bool CheckDevice() override { return checkDevice; }
    std::shared_ptr<VkDeviceInfoList> GetVkDeviceInfos() override {
        return std::make_shared<VkDeviceInfoList>(devices);
    }
    int QueryDevice() override { return devices.empty() ? -1 : 0; }
    bool ProcessMEMC(int width, int height, int channels, const uint8_t* first, const uint8_t* second,
                     float t, uint8_t* output, int device) override {
        // Logged before the pointers are tested, so a refused call counts too.
        processCalls.push_back({width, height, channels, device, t});
        if (!first || !second || !output) return false;
        // The cast comes first so that the product is formed in size_t: 64 x 32 x 3 gives 6144
        // bytes, which `output` must have room for.
        std::memset(output, resultValue, static_cast<size_t>(width) * height * channels);
        return true;
    }
    bool LoadRealCuGAN(const std::string&, int) override { return false; }
    bool ClearRealCuGANCache() override { return false; }
    bool ReleaseRealCuGAN() override { return false; }
    bool ProcessRealCuGAN(int, int, int, const uint8_t*, int32_t, int32_t, int32_t, uint8_t*, int) override {
        return false;
    }
    bool LoadRealESRGAN(const std::string&, int) override { return false; }
    bool ClearRealESRGANCache() override { return false; }
    bool ReleaseRealESRGAN() override { return false; }
    bool ProcessRealESRGAN(int, int, int, const uint8_t*, int32_t, uint8_t*, int) override { return false; }
    bool CvtGLTextureToNcnnMat(const std::shared_ptr<TempFramePool>&, Texture2D* source,
                               std::vector<uint8_t>& destination) override {
        if (!source || !convertSucceeds) return false;
        int w = 0, h = 0;
        source->GetSize(w, h);
        readSizes.emplace_back(0, 0);
        // Replaces whatever the vector held with three bytes a pixel.
        destination.assign(static_cast<size_t>(w) * h * 3, readValue);
        return true;
    }
    bool CvtGLTextureToNcnnMat(const std::shared_ptr<TempFramePool>&, Texture2D* source, int width,
                               int height, std::vector<uint8_t>& destination) override {
        if (!source || !convertSucceeds) return false;
        readSizes.emplace_back(width, height);
        destination.assign(static_cast<size_t>(width) * height * 3, readValue);
        return true;
    }
    int uploads = 0;
    bool CvtNcnnMatToGLTexture(const std::shared_ptr<TempFramePool>&, int, int, int, const uint8_t* source,
                               size_t, Texture2D* destination) override {
        ++uploads;
        // No pixel is written here, so the content of the output texture says nothing about the
        // interpolation.
        return source && destination;
    }
    void SaveMatImage(std::string, int, int, int, const uint8_t*, size_t) override {}

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    std::vector<std::pair<std::string, int>> loadCalls;
};
