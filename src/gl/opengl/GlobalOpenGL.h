#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "src/foundation/utils/PairF.h"

class CTimer;
class GLDevice;
class SecurityQueries;
class Texture2D;

// The GL capabilities the processing pipeline takes from the start-up log.
struct GLDeviceInfo {
    std::string version;
    std::string renderer;
    std::string vendor;
    int maxTextureWidth = 0;
    int maxTextureHeight = 0;
};

// The process-wide GL context. Owns the main device that every other context shares its objects with,
// a pool of named worker devices, and the spare and large textures that outlive a device's pool.
// Shaders and programs are not shared: each device's painter makes its own. A timer trims the
// devices' texture pools once a second to their peak demand.
class GlobalOpenGL {
public:
    static constexpr int kTrimPeriodMs = 1000;
    static constexpr int kSamplesPerTrim = 10;
    static constexpr size_t kKeptSpareTextures = 5;
    static constexpr size_t kKeptLargeTextures = 2;

    // Made on first use, which must be on the GUI thread.
    static GlobalOpenGL& Instance();

    GlobalOpenGL();
    ~GlobalOpenGL();
    GlobalOpenGL(const GlobalOpenGL&) = delete;
    GlobalOpenGL& operator=(const GlobalOpenGL&) = delete;

    GLDevice* GetMainDevice() const { return mMainDevice; }
    GLDevice* AcquireDevice(const std::string& name, bool offscreen);
    void RecycleDevice(GLDevice* device);
    void TrimTextures();
    Texture2D* TakeSpareTexture();
    Texture2D* TakeLargeTexture(const PairF& size);
    void ReleaseLargeTexture(Texture2D* texture);
    void Reset();

    // Shader programs in the current context; run with a device held. Failures are logged and give 0.
    unsigned CompileShader(unsigned type, const char* source, const std::string& moduleName,
                           std::string* log);
    unsigned LinkProgram(unsigned vertexShader, unsigned fragmentShader, const std::string& moduleName,
                         std::string* log);
    unsigned CreateProgram(const char* vertexSource, const char* fragmentSource,
                           const std::string& moduleName, std::string* log);

    // Logs the machine's security state (through `queries`, the platform's when null), then the GL
    // capabilities; false when there is no valid main context or GL is below 3.3.
    bool LogGLInfo(GLDeviceInfo* info, std::shared_ptr<SecurityQueries> queries = nullptr);
    // The largest texture edge the system uses for a driver's maximum texture size.
    static int TextureSizeLimit(int maxTextureSize);
    static bool IsSupportedVersion(int major, int minor);

    size_t SpareTextureCount();
    size_t LargeTextureCount();
    std::string GetDeviceName(GLDevice* device);

private:
    // With mMutex held.
    void RestartTrimTimer();
    // Stops every trimming timer and waits until none runs; takes mMutex itself.
    void StopTrimTimers();
    void DestroyWithMainDevice(std::list<Texture2D*>& textures);

    GLDevice* mMainDevice = nullptr;
    std::mutex mMutex;
    std::set<GLDevice*> mFreeDevices;
    std::map<GLDevice*, std::string> mDeviceNames;
    std::map<GLDevice*, std::multiset<int>> mUsageSamples;
    std::list<Texture2D*> mSpareTextures;
    std::multimap<int64_t, Texture2D*> mLargeTextures;
    std::set<Texture2D*> mLargeTextureSet;
    // Runs TrimTextures every kTrimPeriodMs; made anew by each device request (under mMutex).
    std::shared_ptr<CTimer> mTrimTimer;
    // Replaced timers whose last call may still run; waited for before the context goes.
    std::vector<std::shared_ptr<CTimer>> mRetiredTimers;
};
