/*
 * Lets a test script the answers of INcnnInstance and look at the calls afterwards. LoadMEMC is
 * where threads meet: it notes its call, waits while the fake is held, then answers from
 * `loadSucceedsOn`. One mutex guards the held flag and the call list, but tests set the public
 * fields without it, so they should do that before other threads call in. The RealCuGAN,
 * RealESRGAN and texture conversion calls just fail.
 */
#pragma once
// A binding that records the calls made on it and answers as configured: the frame interpolation
// tests run without the `extension` library.

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "pluginbase/OpenGL/NCNN/INcnnInstance.h"

class FakeNcnnInstance : public INcnnInstance {
public:
    bool checkDevice = true;
    bool supportVulkan = true;
    VkDeviceInfoList devices;
    // Device indices whose LoadMEMC succeeds.
    std::vector<int> loadSucceedsOn{-1};
    bool releaseSucceeds = true;

    // While set, LoadMEMC waits until Open() is called.
    void Hold() {
        std::lock_guard lock(mutex);
        held = true;
    }
    // The flag changes under the mutex so that a waiting LoadMEMC cannot miss it between testing
    // it and falling asleep. All waiters are woken, as several loads may be held at once.
    void Open() {
        {
            std::lock_guard lock(mutex);
            held = false;
        }
        changed.notify_all();
    }
    // Returns a copy, so the caller can go through it while another thread adds calls.
    std::vector<std::pair<std::string, int>> LoadCalls() {
        std::lock_guard lock(mutex);
        return loadCalls;
    }
    // Both counters are raised under the mutex but read directly by tests, so read them once the
    // calling threads are done.
    int libraryLoads = 0;
    int vulkanInits = 0;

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
        // Noted before the wait, so a test can see through LoadCalls that a load has started while
        // it is still held.
        loadCalls.emplace_back(path, device);
        // Waiting gives up the mutex, which lets Open and LoadCalls in. If nothing is held, this
        // passes straight through.
        changed.wait(lock, [this] { return !held; });
        // With the default list, device -1 loads and device 0 fails; an empty list makes every
        // load fail.
        for (int d : loadSucceedsOn)
            if (d == device) return true;
        return false;
    }
    bool ClearMEMCCache() override { return true; }
    bool ReleaseMEMC() override { return releaseSucceeds; }
    bool IsSupportVulkan() override { return supportVulkan; }
    bool CheckDevice() override { return checkDevice; }
    std::shared_ptr<VkDeviceInfoList> GetVkDeviceInfos() override { return std::make_shared<VkDeviceInfoList>(devices); }
    // Gives index 0 however many devices are listed, and -1 for an empty list.
    int QueryDevice() override { return devices.empty() ? -1 : 0; }
    bool ProcessMEMC(int, int, int, const uint8_t*, const uint8_t*, float, uint8_t*, int) override { return false; }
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
    bool CvtGLTextureToNcnnMat(const std::shared_ptr<TempFramePool>&, Texture2D*, std::vector<uint8_t>&) override {
        return false;
    }
    bool CvtGLTextureToNcnnMat(const std::shared_ptr<TempFramePool>&, Texture2D*, int, int,
                               std::vector<uint8_t>&) override {
        return false;
    }
    bool CvtNcnnMatToGLTexture(const std::shared_ptr<TempFramePool>&, int, int, int, const uint8_t*,
                               Texture2D*) override {
        return false;
    }
    void SaveMatImage(std::string, int, int, int, const uint8_t*) override {}

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    std::vector<std::pair<std::string, int>> loadCalls;
};
