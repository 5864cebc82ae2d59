/*
 * Keeps a main GL device and hands out further ones, preferring recycled devices to new ones.
 * Textures that the device pools can spare collect in a common list, and large ones in a map
 * ordered by area, from where both can be taken again. A timer, renewed as devices are handed out,
 * samples pool use, collects the surplus and deletes what exceeds the kept counts. One mutex
 * guards these collections and the timers; it is released before the main device is locked to
 * delete textures. Shader building and the report of driver limits sit beside this and need a
 * current context.
 */
#include "src/gl/opengl/GlobalOpenGL.h"
#include "src/gl/opengl/WinUserPCStatus.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/DeviceCreator.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/gl/opengl/TexturePool.h"
#include "src/foundation/utils/CTimer.h"
#include "src/foundation/utils/Logging.h"

namespace {

constexpr int kInfoLogLength = 1024;
constexpr int kTextureEdgeCap = 32766;
constexpr int kTextureEdgeAlignment = 32;
// CTimer resolution 3: the timer looks at the clock once a second.
constexpr int kTrimTimerResolution = 3;

// Locks a device without a scope object for the length of a block.
class DeviceHold {
public:
    // The device must not be null and must outlive the hold. The destructor unlocks on every way
    // out of the block, exceptions included.
    explicit DeviceHold(GLDevice* device) : mDevice(device) { mDevice->Lock(nullptr); }
    ~DeviceHold() { mDevice->Unlock(nullptr); }
    DeviceHold(const DeviceHold&) = delete;
    DeviceHold& operator=(const DeviceHold&) = delete;

private:
    GLDevice* mDevice;
};

void AppendTextures(std::list<Texture2D*>& to, const std::list<Texture2D*>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

// The function-local static is built on the first call, once even if several threads arrive
// together, and destroyed at program exit.
GlobalOpenGL& GlobalOpenGL::Instance() {
    static GlobalOpenGL instance;
    return instance;
}

// The main device is created without an owner and linked to this object afterwards. If creation
// fails, the object still exists without a usable context, which is why later methods test
// mMainDevice and isValid.
GlobalOpenGL::GlobalOpenGL() {
    mMainDevice = CreateGLDevice(nullptr, true, false);
    if (!mMainDevice) return;
    mMainDevice->SetGlobalOpenGL(this);
    if (mMainDevice->isValid()) {
        DeviceHold hold(mMainDevice);
        mMainDevice->GetPainter();
    }
}

// The order counts: background work ends first, the collections are emptied under the mutex, and
// the textures are destroyed while the main device still exists. That device goes last.
GlobalOpenGL::~GlobalOpenGL() {
    // Spares made in the background have this context as owner: their making ends first.
    if (DeviceCreator* creator = DeviceCreator::Existing()) creator->StopStocking();
    // Has to run before mMutex is taken below: it waits for a running trim, which needs that mutex
    // to finish.
    StopTrimTimers();
    std::list<Texture2D*> doomed;
    std::set<GLDevice*> freeDevices;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Devices still handed out outlive the context: they must not call back into it.
        for (auto& entry : mDeviceNames) entry.first->SetGlobalOpenGL(nullptr);
        mDeviceNames.clear();
        mUsageSamples.clear();
        // Recycled devices belong to nobody else; they go with their own context objects.
        freeDevices.swap(mFreeDevices);
        doomed.swap(mSpareTextures);
        for (auto& entry : mLargeTextures) doomed.push_back(entry.second);
        mLargeTextures.clear();
        mLargeTextureSet.clear();
    }
    for (GLDevice* device : freeDevices) {
        device->SetGlobalOpenGL(nullptr);
        delete device;
    }
    // Spare and large textures belong to no device any more: their names go with the main context.
    DestroyWithMainDevice(doomed);
    if (mMainDevice) {
        // The painter's programs and vertex arrays are deleted with the main context current; the
        // device's destructor then frees its own pool and context.
        if (mMainDevice->isValid()) {
            DeviceHold hold(mMainDevice);
            mMainDevice->ReleasePainter();
        }
        mMainDevice->SetGlobalOpenGL(nullptr);
        delete mMainDevice;
        mMainDevice = nullptr;
    }
}

// A device from mFreeDevices is handed out as it is; offscreen only shapes a newly created one.
// The mutex is held again before the maps are touched and stays held for RestartTrimTimer, which
// depends on it.
GLDevice* GlobalOpenGL::AcquireDevice(const std::string& name, bool offscreen) {
    std::unique_lock<std::mutex> lock(mMutex);
    GLDevice* device = nullptr;
    if (!mFreeDevices.empty()) {
        device = *mFreeDevices.begin();
        mFreeDevices.erase(mFreeDevices.begin());
    } else {
        // Device creation may wait for the GUI thread, so it never runs under the mutex.
        lock.unlock();
        device = CreateGLDevice(this, offscreen, false);
        lock.lock();
    }
    mUsageSamples.try_emplace(device);
    mDeviceNames.try_emplace(device, name);
    RestartTrimTimer();
    device->SetName(name);
    return device;
}

// The device is kept for the next AcquireDevice instead of being deleted, while its pool's surplus
// joins the common spares. The -1 stands where TrimTextures passes the sampled peak of a device in
// use.
void GlobalOpenGL::RecycleDevice(GLDevice* device) {
    std::lock_guard<std::mutex> lock(mMutex);
    mDeviceNames.erase(device);
    mFreeDevices.insert(device);
    AppendTextures(mSpareTextures, device->GetTexturePool().TakeSurplus(-1));
    // Without its entry here the device is reached by TrimTextures through mFreeDevices only, and
    // starts with no old samples when it is handed out again.
    mUsageSamples.erase(device);
}

// Runs on the timer. Most passes just note how many textures each pool has in use; once enough
// samples exist, the pass trims by them and starts collecting again.
void GlobalOpenGL::TrimTextures() {
    std::list<Texture2D*> doomed;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto& [device, samples] : mUsageSamples) {
            TexturePool& pool = device->GetTexturePool();
            if (static_cast<int>(samples.size()) >= kSamplesPerTrim) {
                // The samples are sorted, so the last one is the highest use since the previous
                // trim: after 2, 5 and 3 the pool is asked for its surplus over 5. Going by the
                // peak keeps a short lull from emptying a pool that is busy again soon.
                AppendTextures(mSpareTextures, pool.TakeSurplus(*samples.rbegin()));
                samples.clear();
            } else {
                samples.insert(pool.InUseCount());
            }
        }
        for (GLDevice* device : mFreeDevices)
            AppendTextures(mSpareTextures, device->GetTexturePool().TakeSurplus(-1));
        while (mSpareTextures.size() > kKeptSpareTextures) {
            doomed.push_back(mSpareTextures.back());
            mSpareTextures.pop_back();
        }
        // The map is ordered by area, so its last entry is the largest. The set has to lose the
        // pointer as well, or ReleaseLargeTexture would reject a later texture at the same
        // address.
        while (mLargeTextures.size() > kKeptLargeTextures) {
            auto largest = std::prev(mLargeTextures.end());
            mLargeTextureSet.erase(largest->second);
            doomed.push_back(largest->second);
            mLargeTextures.erase(largest);
        }
    }
    // The textures are destroyed after the mutex is released: a thread that holds the main device
    // may be waiting for the mutex (AcquireDevice), and the main device is locked last.
    DestroyWithMainDevice(doomed);
}

// Leaves the list empty on every path. Must be called without mMutex, because it may wait for the
// main device. The flag passed to Destroy tells whether a context is current to delete the GL
// object with.
void GlobalOpenGL::DestroyWithMainDevice(std::list<Texture2D*>& textures) {
    if (textures.empty()) return;
    if (!mMainDevice || !mMainDevice->isValid()) {
        LOG_WARN("No GL context to delete %zu textures with; their GL objects are left", textures.size());
        for (Texture2D* texture : textures) Texture2D::Destroy(texture, false);
        textures.clear();
        return;
    }
    DeviceHold hold(mMainDevice);
    for (Texture2D* texture : textures) Texture2D::Destroy(texture, true);
    textures.clear();
}

// Does not wait: a null result means either that no spare exists or that another thread holds the
// mutex, so the caller needs another source of textures.
Texture2D* GlobalOpenGL::TakeSpareTexture() {
    std::unique_lock<std::mutex> lock(mMutex, std::try_to_lock);
    if (!lock.owns_lock() || mSpareTextures.empty()) return nullptr;
    Texture2D* texture = mSpareTextures.back();
    mSpareTextures.pop_back();
    return texture;
}

Texture2D* GlobalOpenGL::TakeLargeTexture(const PairF& size) {
    const auto area = static_cast<int64_t>(static_cast<double>(size.x) * size.y.ToInt());
    std::lock_guard<std::mutex> lock(mMutex);
    if (mLargeTextures.empty()) return nullptr;
    // Finds the first area strictly above the request, or else the largest one there is. With 100,
    // 200 and 300 stored, a request for 150 gets 200, one for 200 gets 300, and one for 400 also
    // gets 300. The result can thus be smaller than asked, and a sufficient area does not mean
    // that both edges fit.
    auto it = mLargeTextures.upper_bound(area);
    if (it == mLargeTextures.end()) it = std::prev(mLargeTextures.end());
    Texture2D* texture = it->second;
    mLargeTextures.erase(it);
    mLargeTextureSet.erase(texture);
    return texture;
}

void GlobalOpenGL::ReleaseLargeTexture(Texture2D* texture) {
    std::lock_guard<std::mutex> lock(mMutex);
    // Catches a second release of the same texture, which would otherwise be stored twice and
    // handed to two users.
    CHECK_FATAL(mLargeTextureSet.count(texture) == 0, "ReleaseLargeTexutre error");
    // One factor is widened before multiplying, since 65536 by 65536 is already too much for 32
    // bits.
    const int64_t area = static_cast<int64_t>(texture->GetCapacityWidth()) * texture->GetCapacityHeight();
    mLargeTextures.emplace(area, texture);
    mLargeTextureSet.insert(texture);
}

// Takes the surplus of all pools and deletes every spare texture, ignoring the kept count. Samples
// are cleared so that earlier peaks do not shape the next trim. Devices and large textures stay.
void GlobalOpenGL::Reset() {
    std::list<Texture2D*> doomed;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto& [device, samples] : mUsageSamples) {
            AppendTextures(mSpareTextures, device->GetTexturePool().TakeSurplus(-1));
            samples.clear();
        }
        for (GLDevice* device : mFreeDevices)
            AppendTextures(mSpareTextures, device->GetTexturePool().TakeSurplus(-1));
        doomed.swap(mSpareTextures);
    }
    DestroyWithMainDevice(doomed);
}

// The caller must hold mMutex, which guards mTrimTimer and mRetiredTimers. The new timer is
// created before the old one is stopped, so a failure leaves the old one running.
void GlobalOpenGL::RestartTrimTimer() {
    // A replaced timer is stopped at once (without waiting: its call may be waiting for mMutex)
    // and kept until it has ended, so no call outlives this object.
    std::erase_if(mRetiredTimers, [](const std::shared_ptr<CTimer>& timer) { return timer->IsStopped(); });
    std::shared_ptr<CTimer> timer;
    try {
        // The callback holds a bare this, so the destructor has to stop and await all timers
        // before the members go.
        timer = CTimer::Create([this] { TrimTextures(); }, kTrimPeriodMs, false, kTrimTimerResolution);
    } catch (const std::system_error& e) {
        // The device is handed out all the same; trimming goes on with the timer already running.
        LOG_WARN("No thread for a new texture trimming timer (%s); the running one is kept", e.what());
        return;
    }
    if (mTrimTimer) {
        mTrimTimer->Stop();
        mRetiredTimers.push_back(std::move(mTrimTimer));
    }
    mTrimTimer = std::move(timer);
}

void GlobalOpenGL::StopTrimTimers() {
    std::vector<std::shared_ptr<CTimer>> timers;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        timers.swap(mRetiredTimers);
        if (mTrimTimer) timers.push_back(std::move(mTrimTimer));
    }
    // Waited for outside mMutex, which a running call takes.
    for (auto& timer : timers) timer->Stop();
    for (auto& timer : timers) timer->WaitStopped();
}

// Needs a current GL context. Returns 0 for a null source or a failed compile; the failed shader
// is already deleted, so the caller has nothing to free. log may be null and is written only on
// failure.
unsigned GlobalOpenGL::CompileShader(unsigned type, const char* source, const std::string& moduleName,
                                     std::string* log) {
    if (!source) return 0;
    GLuint shader = glCreateShader(type);
    const auto length = static_cast<GLint>(std::char_traits<char>::length(source));
    glShaderSource(shader, 1, &source, &length);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) return shader;
    // Zeroed so that it is a valid empty string even if the driver writes nothing. Longer messages
    // are cut to fit with their terminator.
    char info[kInfoLogLength] = {};
    glGetShaderInfoLog(shader, kInfoLogLength, nullptr, info);
    LOG_WARN("\nError fragment shader module name: %s\n", moduleName.c_str());
    LOG_WARN("%s\n", info);
    glDeleteShader(shader);
    if (log) *log = info;
    return 0;
}

unsigned GlobalOpenGL::LinkProgram(unsigned vertexShader, unsigned fragmentShader,
                                   const std::string& moduleName, std::string* log) {
    if (vertexShader == 0 || fragmentShader == 0) return 0;
    GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    // The linked program no longer needs its shaders. Once detached, they are really freed by
    // glDeleteShader; while attached, they would only be marked for deletion. The caller still
    // owns both shaders.
    glDetachShader(program, vertexShader);
    glDetachShader(program, fragmentShader);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) return program;
    char info[kInfoLogLength] = {};
    glGetProgramInfoLog(program, kInfoLogLength, nullptr, info);
    LOG_WARN("\nOpengl program link error module name: %s\n", moduleName.c_str());
    LOG_WARN("%s", info);
    glDeleteProgram(program);
    if (log) *log = info;
    return 0;
}

unsigned GlobalOpenGL::CreateProgram(const char* vertexSource, const char* fragmentSource,
                                     const std::string& moduleName, std::string* log) {
    GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexSource, "", log);
    // Not compiled if the vertex shader failed, so log keeps the vertex error.
    GLuint fragment = vertex ? CompileShader(GL_FRAGMENT_SHADER, fragmentSource, "", log) : 0;
    if (!vertex || !fragment) {
        if (vertex) glDeleteShader(vertex);
        LOG_WARN("\nOpengl program link error module name: %s\n", moduleName.c_str());
        return 0;
    }
    GLuint program = LinkProgram(vertex, fragment, moduleName, nullptr);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

// Integer division rounds down to a multiple of 32: 16384 stays as it is, while 32768 is first
// capped to 32766 and then becomes 1023 * 32 = 32736.
int GlobalOpenGL::TextureSizeLimit(int maxTextureSize) {
    const int capped = std::min(maxTextureSize, kTextureEdgeCap);
    return capped / kTextureEdgeAlignment * kTextureEdgeAlignment;
}

// Accepts 3.3 and later: 3.2 fails, 3.3 and 4.0 pass.
bool GlobalOpenGL::IsSupportedVersion(int major, int minor) {
    return major > 3 || (major == 3 && minor > 2);
}

// Returns whether the GL version is sufficient. Without a valid main device it returns false and
// leaves info untouched; with one, info is filled even if the version is too old.
bool GlobalOpenGL::LogGLInfo(GLDeviceInfo* info, std::shared_ptr<SecurityQueries> queries) {
    // The security state goes first in a support log, also when GL turns out unusable; nothing of it
    // may stop start-up.
    try {
        WinUserPCStatus(std::move(queries)).LogStatus();
    } catch (...) {
        LOG_INFO("Checking User PC Status Failed.");
    }
    if (!mMainDevice || !mMainDevice->isValid()) return false;
    std::string vendor, renderer, version, glsl;
    // The zeros matter: a context too old to know GL_MAJOR_VERSION leaves them unchanged, and
    // version 0.0 then counts as unsupported.
    GLint major = 0, minor = 0, combinedUnits = 0, textureUnits = 0, maxTexture = 0, maxRenderbuffer = 0;
    {
        DeviceHold hold(mMainDevice);
        auto text = [](GLenum name) {
            const GLubyte* s = glGetString(name);
            // glGetString returns null on an error, and a std::string must not be built from null.
            return std::string(s ? reinterpret_cast<const char*>(s) : "");
        };
        vendor = text(GL_VENDOR);
        renderer = text(GL_RENDERER);
        version = text(GL_VERSION);
        glsl = text(GL_SHADING_LANGUAGE_VERSION);
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &combinedUnits);
        glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &textureUnits);
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
        LOG_INFO("GL vendor:%s", vendor.c_str());
        LOG_INFO("GL renderer:%s", renderer.c_str());
        LOG_INFO("GL version(s):%s", version.c_str());
        LOG_INFO("GL version(d):%d,%d", major, minor);
        LOG_INFO("GLSL version:%s", glsl.c_str());
        LOG_INFO("GL combined texture image count: %d", combinedUnits);
        LOG_INFO("GLSL texture image count:%d", textureUnits);
        LOG_INFO("GLSL texture image size:%d", maxTexture);
        LOG_INFO("GLSL render buffer size:%d", maxRenderbuffer);
    }
    if (info) {
        info->version = version;
        info->renderer = renderer;
        info->vendor = vendor;
        info->maxTextureWidth = TextureSizeLimit(maxTexture);
        info->maxTextureHeight = info->maxTextureWidth;
    }
    return IsSupportedVersion(major, minor);
}

// The count is a snapshot; another thread may change the list as soon as the mutex is released.
size_t GlobalOpenGL::SpareTextureCount() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSpareTextures.size();
}

size_t GlobalOpenGL::LargeTextureCount() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLargeTextures.size();
}

// Gives an empty string for a device that is unknown or has been recycled. The name is returned as
// a copy, so it stays valid after the entry is erased.
std::string GlobalOpenGL::GetDeviceName(GLDevice* device) {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mDeviceNames.find(device);
    return it == mDeviceNames.end() ? std::string() : it->second;
}
