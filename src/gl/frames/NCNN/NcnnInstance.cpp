/*
 * Loads the `extension` library at run time and forwards model operations to it, choosing between
 * a Vulkan build and a processor build. The constructor probes Vulkan once and records the outcome
 * in two flags; the first operation then loads the matching library through EnsureLibrary and
 * creates its Vulkan context. The model methods turn the extension's 0 result into true and log
 * anything else. The conversion methods move pixels between GL textures and packed host buffers
 * and need the GL context current. mLibraryMutex covers loading and unloading but is not held
 * during model calls, so the library must not be released while one runs.
 */
#include "src/gl/frames/NCNN/NcnnInstance.h"

// The loader is opened by name at run time and every call goes through our own dispatch table.
#define VK_NO_PROTOTYPES
#define VULKAN_HPP_DISPATCH_LOADER_DYNAMIC 1
#include <vulkan/vulkan.hpp>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "src/platform/egl/GLApi.h"
#include "src/gl/opengl/FrameBufferObject.h"
#include "src/gl/opengl/GLDevice.h"
#include "src/gl/opengl/GLPainter.h"
#include "src/gl/opengl/Shaders/ShaderSources.h"
#include "src/gl/frames/TempFramePool.h"
#include "src/gl/opengl/Texture2D.h"
#include "src/foundation/utils/BvException.h"
#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/DynamicLoading.h"
#include "src/foundation/utils/DynamicLoadingExecption.h"
#include "src/foundation/utils/Logging.h"
#include "src/foundation/utils/OpenCVCodecs.h"

namespace {

constexpr uint32_t kVulkan10 = 0x400000;  // VK_MAKE_API_VERSION(0, 1, 0, 0)
// The major version starts at bit 22 and the minor at bit 12, so 1.2 is (1 << 22) + (2 << 12) =
// 0x400000 + 0x2000.
constexpr uint32_t kVulkan12 = 0x402000;  // VK_MAKE_API_VERSION(0, 1, 2, 0)
// Sizes the fixed device array in Probe; devices beyond this number are not looked at.
constexpr uint32_t kMaxProbedDevices = 8;

unsigned BaseProgram(GLPainter* painter) {
    return painter->GetProgram("BaseShader", "vsrc_tex", ShaderSources::Find("vsrc_tex"), "fsrc_tex",
                               ShaderSources::Find("fsrc_tex"));
}

// Draws the painter's quad as a fan of four vertices. The caller must already have bound the
// framebuffer, the program and the source texture.
void DrawQuad(GLPainter* painter) {
    glBindVertexArray(painter->GetQuadVao());
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindVertexArray(0);
}

// Bytes a pixel of the debug dump for a channel count.
int DumpPixelBytes(int channels) {
    // Counts other than 1, 2 and 3 are taken as 4, so both 0 and 5 give 4 bytes.
    return channels == 1 || channels == 2 || channels == 3 ? channels : 4;
}

}  // namespace

NcnnInstance::NcnnInstance(std::string vulkanLoader, std::string libraryFolder)
    : mLoaderName(std::move(vulkanLoader)), mLibraryFolder(std::move(libraryFolder)) {
    try {
        Probe();
    } catch (...) {
        // A loader that misbehaves leaves the processor build.
        mSupportVulkan.exchange(false);
        // Probe may have set the support flag before it threw, so both flags are cleared here.
        mVulkanDeviceReady.exchange(false);
        LOG_WARN("[NcnnInstance]NcnnInstance() Vulkan probe failed\n");
    }
}

NcnnInstance::~NcnnInstance() {
    {
        std::lock_guard lock(mLibraryMutex);
        DropLocked();
    }
    // The instance is destroyed through a function pointer held by the dispatcher, and that code
    // belongs to the loader's library. So the order is instance, dispatcher, loader; dropping
    // either of the last two earlier would leave nothing valid to call.
    if (mVulkanInstance && mVulkanDispatcher && mVulkanDispatcher->vkDestroyInstance)
        mVulkanDispatcher->vkDestroyInstance(static_cast<VkInstance>(mVulkanInstance), nullptr);
    mVulkanDispatcher.reset();
    mVulkanDynamicLoader.reset();
}

// Goes from loader to instance to device list and stops at the first step that fails. Support
// needs at least one listed device, while readiness needs one that reports Vulkan 1.2 or later. If
// the best device reports 1.1 (0x401000, below 0x402000), support ends up true and readiness
// false.
void NcnnInstance::Probe() {
    try {
        mVulkanDynamicLoader = std::make_unique<vk::DynamicLoader>(mLoaderName);
    } catch (const std::runtime_error&) {
        mSupportVulkan.exchange(false);
        LOG_WARN("[NcnnInstance]NcnnInstance() vk::DynamicLoader is null\n");
        return;
    }
    if (!mVulkanDynamicLoader) {
        LOG_WARN("[NcnnInstance]NcnnInstance() mVulkanDynamicLoader is null\n");
        return;
    }
    mSupportVulkan.exchange(mVulkanDynamicLoader->success());
    if (!mSupportVulkan.load()) {
        LOG_WARN("[NcnnInstance]NcnnInstance() mSupportVulkan is null\n");
        return;
    }
    // This is the one symbol taken from the library by name; the dispatcher finds the other
    // functions through it.
    auto getInstanceProcAddr =
        mVulkanDynamicLoader->getProcAddress<PFN_vkGetInstanceProcAddr>("vkGetInstanceProcAddr");
    if (!getInstanceProcAddr) {
        mSupportVulkan.exchange(false);
        LOG_WARN("[NcnnInstance]NcnnInstance() vkGetInstanceProcAddr is null\n");
        return;
    }
    mVulkanDispatcher = std::make_unique<vk::DispatchLoaderDynamic>(getInstanceProcAddr);
    vk::DispatchLoaderDynamic& d = *mVulkanDispatcher;
    // A Vulkan 1.0 loader has no vkEnumerateInstanceVersion, so the version stays at this value
    // when the pointer is null.
    uint32_t apiVersion = kVulkan10;
    if (d.vkEnumerateInstanceVersion && d.vkEnumerateInstanceVersion(&apiVersion) != VK_SUCCESS) {
        mSupportVulkan.exchange(false);
        return;
    }
    if (!d.vkCreateInstance) {
        mSupportVulkan.exchange(false);
        return;
    }
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "vulkan-check";
    app.applicationVersion = 0;
    app.pEngineName = "vulkan-check";
    app.engineVersion = 20230830;
    app.apiVersion = apiVersion;
    VkInstanceCreateInfo create{};
    create.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    create.pApplicationInfo = &app;
    VkInstance instance = VK_NULL_HANDLE;
    if (d.vkCreateInstance(&create, nullptr, &instance) != VK_SUCCESS || instance == VK_NULL_HANDLE) {
        mSupportVulkan.exchange(false);
        return;
    }
    // Stored at once, so that the destructor destroys the instance even when a later step returns
    // early.
    mVulkanInstance = instance;
    // Functions that work on an instance can be resolved only once one exists, so the table is
    // filled again before the devices are listed.
    d.init(vk::Instance(instance));
    uint32_t count = 0;
    if (!d.vkEnumeratePhysicalDevices ||
        d.vkEnumeratePhysicalDevices(instance, &count, nullptr) != VK_SUCCESS) {
        mSupportVulkan.exchange(false);
        return;
    }
    count = std::min(count, kMaxProbedDevices);
    VkPhysicalDevice devices[kMaxProbedDevices] = {};
    // The first call only asked for the number. With 10 devices, count is cut to 8 and this call
    // answers VK_INCOMPLETE, which is accepted because the 8 entries are filled in. With a count
    // of 0 the call is skipped and the check below turns support off.
    const VkResult listed = count > 0 ? d.vkEnumeratePhysicalDevices(instance, &count, devices) : VK_SUCCESS;
    if ((listed != VK_SUCCESS && listed != VK_INCOMPLETE) || count == 0) {
        mSupportVulkan.exchange(false);
        return;
    }
    bool recent = false;
    for (uint32_t i = 0; i < count; ++i) {
        VkPhysicalDeviceProperties properties{};
        d.vkGetPhysicalDeviceProperties(devices[i], &properties);
        // One device that is recent enough suffices, whatever its place in the list.
        recent = recent || properties.apiVersion >= kVulkan12;
    }
    mSupportVulkan.exchange(true);
    mVulkanDeviceReady.exchange(recent);
}

// Answers the path of the last successful load. DropLocked does not clear it, so it still names
// that file after a release.
std::string NcnnInstance::GetLibraryPath() const {
    std::lock_guard lock(mLibraryMutex);
    return mLibraryPath;
}

bool NcnnInstance::LoadDynamicLibrary() {
    std::lock_guard lock(mLibraryMutex);
    return LoadLocked();
}

// The caller must hold mLibraryMutex. The library, the object and the release function are
// gathered in locals and stored in the members only once the entry function has returned an
// object, so a failure on the way leaves the members as they were.
bool NcnnInstance::LoadLocked() {
    if (LibraryReady()) return true;
    const std::string folder = mLibraryFolder.empty() ? diropt::CurrentPath() : mLibraryFolder;
    // The flags at this moment decide which build is loaded; a later change of them does not swap
    // a library that is already in place. Folder and file name are joined without a separator, so
    // one of the two has to bring it.
    const std::string path = folder + (VulkanReady() ? kVulkanLibraryFile : kCpuLibraryFile);
    auto library = std::make_unique<DynamicLoading>();
    try {
        library->Load(path);
    } catch (const DynamicLoadingExecption& e) {
        LOG_WARN("[NcnnInstance]LoadDynamicLibrary Load(%s) DynamicLoadingExecption failed, %s", path.c_str(),
                 e.what());
        return false;
    } catch (const BvException& e) {
        LOG_WARN("[NcnnInstance]LoadDynamicLibrary Load(%s) BvException failed, %s", path.c_str(), e.what());
        return false;
    }
    // A failed attempt keeps nothing, so the next use tries again.
    IExtension* extension = nullptr;
    // The adjacent literals join into the entry name with a leading underscore. That second name
    // is tried only when the first gives no object.
    const std::array<std::string, 2> names = {PM_EXTENSION_ENTRY_NAME, "_" PM_EXTENSION_ENTRY_NAME};
    for (const std::string& name : names) {
        try {
            auto entry = reinterpret_cast<ExtensionEntryFunction>(library->GetFunction(name));
            if (!entry) {
                LOG_WARN("[NcnnInstance]LoadDynamicLibrary GetFunction(%s) failed, return objFun is null",
                         name.c_str());
                continue;
            }
            // The entry call sits inside the try as well, so an exception from it, like a null
            // result, leads on to the next name.
            extension = entry();
        } catch (const DynamicLoadingExecption& e) {
            LOG_WARN("[NcnnInstance]LoadDynamicLibrary GetFunction(%s) DynamicLoadingExecption failed, %s",
                     name.c_str(), e.what());
        } catch (const BvException& e) {
            LOG_WARN("[NcnnInstance]LoadDynamicLibrary GetFunction(%s) BvException failed, %s", name.c_str(),
                     e.what());
        } catch (...) {
            LOG_WARN("[NcnnInstance]LoadDynamicLibrary GetFunction(%s) BvException failed", name.c_str());
        }
        if (extension) break;
    }
    if (!extension) {
        LOG_WARN("[NcnnInstance]LoadDynamicLibrary GetFunction(%s) failed, return objFun is null",
                 ("_" + std::string(PM_EXTENSION_ENTRY_NAME)).c_str());
        return false;
    }
    // Stays null when the library does not export it. The load still succeeds, and DropLocked
    // tests for null before calling it.
    ExtensionReleaseFunction release = nullptr;
    try {
        release = reinterpret_cast<ExtensionReleaseFunction>(library->GetFunction(PM_EXTENSION_RELEASE_NAME));
    } catch (const BvException&) {
        LOG_WARN("[NcnnInstance]%s exports no %s: its object is kept until the process ends", path.c_str(),
                 PM_EXTENSION_RELEASE_NAME);
    }
    mExtensionLibrary = std::move(library);
    mExtension = extension;
    mRelease = release;
    mLibraryPath = path;
    LOG_WARN("[NcnnInstance]LoadDynamicLibrary(%s) success!\n", path.c_str());
    return true;
}

// The caller must hold mLibraryMutex. The release function is code inside the library, so it has
// to run before Free. With nothing loaded each step is skipped, which lets the destructor call
// this without checking first.
void NcnnInstance::DropLocked() {
    if (mExtension && mRelease) mRelease(mExtension);
    mExtension = nullptr;
    mRelease = nullptr;
    if (mExtensionLibrary) mExtensionLibrary->Free();
    mExtensionLibrary.reset();
}

// Gate in front of the model operations: it returns at once when the library is loaded, and
// otherwise loads it and, with Vulkan ready, creates the context. A context that cannot be created
// does not fail the call; the Vulkan flags are cleared and the library stays usable for the
// processor.
bool NcnnInstance::EnsureLibrary() {
    std::lock_guard lock(mLibraryMutex);
    if (LibraryReady()) return true;
    if (!LoadLocked()) return false;
    // This locks mLibraryMutex a second time on the same thread, which only a recursive mutex
    // allows.
    if (VulkanReady()) InitializeVulkanContext();
    return LibraryReady();
}

bool NcnnInstance::ReleaseDynamicLibrary() {
    std::lock_guard lock(mLibraryMutex);
    if (!LibraryReady()) {
        LOG_WARN("[NcnnInstance]ReleaseDynamicLibrary() failed!");
        return false;
    }
    // Must come before DropLocked, which gives up the object this is called on. After a release,
    // the next operation that passes through EnsureLibrary loads the library again.
    mExtension->ReleaseAll();
    DropLocked();
    LOG_INFO("[NcnnInstance]ReleaseDynamicLibrary() success!");
    return true;
}

// Creates the context only when the library is loaded and Vulkan is ready; a result other than 0
// turns both flags off, and the method then answers false. With no library loaded it creates
// nothing and just reports the flags.
bool NcnnInstance::InitializeVulkanContext() {
    std::lock_guard lock(mLibraryMutex);
    if (VulkanReady() && LibraryReady()) {
        const bool created = mExtension->CreateVulkanContext() == 0;
        mSupportVulkan.exchange(created);
        mVulkanDeviceReady.exchange(created);
    }
    if (VulkanReady()) {
        LOG_INFO("[NcnnInstance]InitializeVulkanContext() success!\n");
        return true;
    }
    LOG_WARN("[NcnnInstance]InitializeVulkanContext() failed!\n");
    return false;
}

void NcnnInstance::ReleaseVulkanContext() {
    std::lock_guard lock(mLibraryMutex);
    if (VulkanReady() && LibraryReady()) {
        // The resources go before the context they belong to. The flags keep their values, and
        // EnsureLibrary creates a context only when it loads the library, so while the library
        // stays loaded a new context comes only from InitializeVulkanContext.
        mExtension->ReleaseVulkanResources();
        mExtension->DestroyVulkanContext();
        LOG_INFO("[NcnnInstance]ReleaseVulkanContext() success!\n");
    } else {
        LOG_WARN("[NcnnInstance]ReleaseVulkanContext() failed!\n");
    }
}

// A device of 0 or above needs Vulkan and is refused here before the library is touched; a
// negative one, such as -1 for the processor, passes. The other load methods and the process
// methods begin with the same test.
bool NcnnInstance::LoadMEMC(const std::string& modelPath, int device) {
    if (!VulkanReady() && device >= 0) {
        LOG_WARN("[NcnnInstance]LoadMEMC MEMC_Load() failed!\n");
        return false;
    }
    if (!EnsureLibrary()) {
        LOG_WARN("[NcnnInstance]LoadMEMC failed!\n");
        return false;
    }
    if (mExtension->MEMC_Load(modelPath.c_str(), device) == 0) {
        LOG_DEBUG("[NcnnInstance]LoadMEMC MEMC_Load() success!\n");
        return true;
    }
    LOG_WARN("[NcnnInstance]LoadMEMC MEMC_Load() failed!\n");
    return false;
}

// Passes through EnsureLibrary, so a call with nothing loaded loads the library first. The other
// clear and release methods of the models do the same.
bool NcnnInstance::ClearMEMCCache() {
    if (!EnsureLibrary()) {
        LOG_WARN("[NcnnInstance]ClearMEMCCache failed!");
        return false;
    }
    if (mExtension->MEMC_ClearCache() == 0) return true;
    LOG_WARN("[NcnnInstance]ClearMEMCCache MEMC_ClearCache() failed!");
    return false;
}

bool NcnnInstance::ReleaseMEMC() {
    if (!EnsureLibrary()) {
        LOG_WARN("[NcnnInstance]ReleaseMEMC failed!");
        return false;
    }
    // Ends only this model; the library itself stays loaded until ReleaseDynamicLibrary or the
    // destructor drops it.
    if (mExtension->MEMC_Destroy() == 0) {
        LOG_INFO("[NcnnInstance]ReleaseMEMC MEMC_Destroy() success!");
        return true;
    }
    LOG_WARN("[NcnnInstance]ReleaseMEMC MEMC_Destroy() failed!");
    return false;
}

bool NcnnInstance::IsSupportVulkan() {
    return mSupportVulkan.load();
}

bool NcnnInstance::CheckDevice() {
    if (!EnsureLibrary()) return false;
    // Any answer other than 1 turns readiness off. The return value does not show that: it only
    // tells whether the library is loaded.
    if (VulkanReady()) mVulkanDeviceReady.exchange(mExtension->CheckDevice() == 1);
    // Either build computes on the processor (device -1) when no Vulkan device is ready, so a
    // loaded library is a device to run on.
    return true;
}

// Never answers null: without the library, without Vulkan or with a null answer from the
// extension, the list is empty. The entries are copied into a list made here, so callers do not
// share the extension's list object.
std::shared_ptr<VkDeviceInfoList> NcnnInstance::GetVkDeviceInfos() {
    auto list = std::make_shared<VkDeviceInfoList>();
    if (EnsureLibrary() && VulkanReady()) {
        if (std::shared_ptr<VkDeviceInfoList> devices = mExtension->GetVkDeviceInfos()) *list = *devices;
    }
    return list;
}

int NcnnInstance::QueryDevice() {
    // EnsureLibrary has to come first, because creating the context may clear the flags that
    // VulkanReady reads. The -1 below stands for the processor and can be passed as the device to
    // the load and process methods.
    if (EnsureLibrary() && VulkanReady()) return mExtension->QueryDevice();
    return -1;
}

bool NcnnInstance::ProcessMEMC(int width, int height, int channels, const uint8_t* first,
                               const uint8_t* second, float t, uint8_t* output, int device) {
    if (!VulkanReady() && device >= 0) {
        LOG_WARN("[NcnnInstance]ProcessMEMC MEMC_Process() failed!\n");
        return false;
    }
    if (!EnsureLibrary()) {
        LOG_WARN("[NcnnInstance]ProcessMEMC failed!");
        return false;
    }
    // No buffer lengths are passed on, so both inputs and the output must already have the size
    // that width, height and channels call for.
    if (mExtension->MEMC_Process(width, height, channels, first, second, t, output, device) == 0) return true;
    LOG_WARN("[NcnnInstance]ProcessMEMC MEMC_Process() failed!");
    return false;
}

bool NcnnInstance::LoadRealCuGAN(const std::string& modelPath, int device) {
    if (!VulkanReady() && device >= 0) {
        LOG_WARN("[NcnnInstance]LoadRealCuGAN RealCuGAN_Load() failed!\n");
        return false;
    }
    if (!EnsureLibrary()) {
        LOG_WARN("[NcnnInstance]LoadRealCuGAN failed!");
        return false;
    }
    if (mExtension->RealCuGAN_Load(modelPath.c_str(), device) == 0) {
        LOG_INFO("[NcnnInstance]LoadRealCuGAN RealCuGAN_Load() success!");
        return true;
    }
    LOG_WARN("[NcnnInstance]LoadRealCuGAN RealCuGAN_Load() failed!");
    return false;
}

bool NcnnInstance::ClearRealCuGANCache() {
    if (!EnsureLibrary()) {
        LOG_WARN("[NcnnInstance]ClearRealCuGANCache failed!");
        return false;
    }
    if (mExtension->RealCuGAN_ClearCache() == 0) return true;
    LOG_WARN("[NcnnInstance]ClearRealCuGANCache RealCuGAN_ClearCache() failed!");
    return false;
}

bool NcnnInstance::ReleaseRealCuGAN() {
    if (!EnsureLibrary()) {
        LOG_WARN("[NcnnInstance]LoadRealCuGAN failed!");
        return false;
    }
    if (mExtension->RealCuGAN_Destroy() == 0) {
        LOG_INFO("[NcnnInstance]LoadRealCuGAN RealCuGAN_Destroy() success!");
        return true;
    }
    LOG_WARN("[NcnnInstance]LoadRealCuGAN RealCuGAN_Destroy() failed!");
    return false;
}

bool NcnnInstance::ProcessRealCuGAN(int width, int height, int channels, const uint8_t* input, int32_t scale,
                                    int32_t noise, int32_t tile, uint8_t* output, int device) {
    if (!VulkanReady() && device >= 0) {
        LOG_WARN("[NcnnInstance]ProcessRealCuGAN RealCuGAN_Process() failed!\n");
        return false;
    }
    if (!EnsureLibrary()) {
        LOG_WARN("[NcnnInstance]ProcessRealCuGAN failed!");
        return false;
    }
    // As with ProcessMEMC, no lengths are passed. The caller must size the output for the enlarged
    // picture, which depends on scale, before the call.
    if (mExtension->RealCuGAN_Process(width, height, channels, input, scale, noise, tile, output, device) ==
        0)
        return true;
    LOG_WARN("[NcnnInstance]ProcessRealCuGAN RealCuGAN_Process() failed!");
    return false;
}

bool NcnnInstance::LoadRealESRGAN(const std::string& modelPath, int device) {
    if (!VulkanReady() && device >= 0) {
        LOG_WARN("[NcnnInstance]LoadRealESRGAN RealESRGAN_Load() failed!\n");
        return false;
    }
    if (!EnsureLibrary()) {
        LOG_WARN("[NcnnInstance]LoadRealESRGAN failed!\n");
        return false;
    }
    if (mExtension->RealESRGAN_Load(modelPath.c_str(), device) == 0) return true;
    LOG_WARN("[NcnnInstance]LoadRealESRGAN RealESRGAN_Load() failed!\n");
    return false;
}

bool NcnnInstance::ClearRealESRGANCache() {
    if (!EnsureLibrary()) {
        LOG_WARN("[NcnnInstance]ClearRealESRGANCache failed!\n");
        return false;
    }
    if (mExtension->RealESRGAN_ClearCache() == 0) return true;
    LOG_WARN("[NcnnInstance]ClearRealESRGANCache RealESRGAN_ClearCache() failed!\n");
    return false;
}

bool NcnnInstance::ReleaseRealESRGAN() {
    if (!EnsureLibrary()) {
        LOG_WARN("[NcnnInstance]LoadRealESRGAN failed!\n");
        return false;
    }
    if (mExtension->RealESRGAN_Destroy() == 0) {
        LOG_DEBUG("[NcnnInstance]LoadRealESRGAN RealESRGAN_Destroy() success!\n");
        return true;
    }
    LOG_WARN("[NcnnInstance]LoadRealESRGAN RealESRGAN_Destroy() failed!\n");
    return false;
}

bool NcnnInstance::ProcessRealESRGAN(int width, int height, int channels, const uint8_t* input, int32_t scale,
                                     uint8_t* output, int device) {
    if (!VulkanReady() && device >= 0) {
        LOG_WARN("[NcnnInstance]ProcessRealESRGAN RealESRGAN_Process() failed!\n");
        return false;
    }
    if (!EnsureLibrary()) {
        LOG_WARN("[NcnnInstance]ProcessRealESRGAN failed!\n");
        return false;
    }
    // The output buffer follows the same rule as in ProcessRealCuGAN: it has to fit the enlarged
    // picture beforehand.
    if (mExtension->RealESRGAN_Process(width, height, channels, input, scale, output, device) == 0)
        return true;
    LOG_WARN("[NcnnInstance]ProcessRealESRGAN RealESRGAN_Process() failed!\n");
    return false;
}

bool NcnnInstance::CvtGLTextureToNcnnMat(const std::shared_ptr<TempFramePool>& pool, Texture2D* source,
                                         std::vector<uint8_t>& destination) {
    // A null source leaves the size at 0 x 0, which ReadTexture refuses, so it needs no check of
    // its own here.
    int w = 0, h = 0;
    if (source) source->GetSize(w, h);
    return ReadTexture(pool, source, w, h, false, destination);
}

bool NcnnInstance::CvtGLTextureToNcnnMat(const std::shared_ptr<TempFramePool>& pool, Texture2D* source,
                                         int width, int height, std::vector<uint8_t>& destination) {
    // Asks for resampling because the wanted size may differ from the texture's own.
    return ReadTexture(pool, source, width, height, true, destination);
}

// Draws the source into a pooled RGB24 texture and reads that one back, so the result has three
// bytes a pixel whatever format the source has. The destination is written only after the draw, so
// a false return leaves its contents unchanged. The context of the pool's device must be current.
bool NcnnInstance::ReadTexture(const std::shared_ptr<TempFramePool>& pool, Texture2D* source, int width,
                               int height, bool resample, std::vector<uint8_t>& destination) {
    if (!EnsureLibrary()) {
        LOG_WARN("[NcnnInstance]CvtGLTextureToNcnnMat failed!");
        return false;
    }
    if (!pool || !pool->GetDevice() || !source || width <= 0 || height <= 0) return false;
    GLPainter* painter = pool->GetDevice()->GetPainter();
    FrameBufferObject* fb = painter ? painter->GetFrameBuffer() : nullptr;
    if (!fb) return false;
    Texture2D* copy = pool->NewTexture(PairF(ValueKey(0.0), ValueKey(0.0)), ImagePixelFormat::RGB24);
    if (!copy) return false;
    copy->Resize(width, height, ImagePixelFormat::RGB24);
    // Fetched before BindClear, so that a missing program returns without leaving the framebuffer
    // bound.
    const unsigned program = BaseProgram(painter);
    if (program == 0) return false;
    if (!fb->BindClear(copy, true)) return false;
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "TexSrc"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source->GetTextureId(0));
    // Linear filtering blends neighbouring texels when the size changes, and clamping keeps the
    // opposite edge from showing at the border. These settings belong to the source texture and
    // stay on it after the draw.
    if (resample) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    DrawQuad(painter);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The cast comes first so that the product is not computed in int: 40000 x 20000 x 3 is
    // 2,400,000,000, above the int limit of 2,147,483,647. A 5 x 2 picture gives 30 bytes, two
    // rows of 15 without padding.
    destination.assign(static_cast<size_t>(width) * height * 3, 0);
    copy->Export(destination.data(), 0, 1);
    glUseProgram(0);
    fb->Unbind(true);
    return true;
}

// Uploads the buffer into a pooled texture and then draws that into the destination, so the
// destination's format need not match the channel count.
bool NcnnInstance::CvtNcnnMatToGLTexture(const std::shared_ptr<TempFramePool>& pool, int width, int height,
                                         int channels, const uint8_t* source, size_t sourceSize,
                                         Texture2D* destination) {
    if (!EnsureLibrary()) {
        LOG_WARN("[NcnnInstance]CvtNcnnMatToGLTexture failed!");
        return false;
    }
    if (!pool || !pool->GetDevice() || !source || !destination || width <= 0 || height <= 0) return false;
    if (channels != 3 && channels != 4) return false;
    // A 4 x 2 picture with 3 channels needs at least 24 bytes; a longer buffer is accepted.
    if (sourceSize < static_cast<size_t>(width) * height * channels) {
        LOG_WARN("[NcnnInstance]CvtNcnnMatToGLTexture: %zu bytes for %dx%dx%d", sourceSize, width, height,
                 channels);
        return false;
    }
    GLPainter* painter = pool->GetDevice()->GetPainter();
    FrameBufferObject* fb = painter ? painter->GetFrameBuffer() : nullptr;
    if (!fb) return false;
    const ImagePixelFormat format = channels == 3 ? ImagePixelFormat::RGB24 : ImagePixelFormat::RGBA;
    Texture2D* upload = pool->NewTexture(PairF(ValueKey(0.0), ValueKey(0.0)), format);
    if (!upload) return false;
    upload->Create(source, width, height, 1, format);
    upload->InsertFence();
    upload->WaitFence();
    // Blocks until the GL commands issued so far, the upload among them, are complete; the draw
    // follows only then.
    glFinish();
    const unsigned program = BaseProgram(painter);
    // The program is tested first, so the destination is neither bound nor cleared when there is
    // nothing to draw with.
    if (program == 0 || !fb->BindClear(destination, false)) return false;
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "TexSrc"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, upload->GetTextureId(0));
    DrawQuad(painter);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    fb->Unbind(true);
    return true;
}

// Gives the caller no result: a null buffer or an empty size returns silently, while a buffer that
// is too short or an OpenCV exception is logged.
void NcnnInstance::SaveMatImage(std::string path, int width, int height, int channels, const uint8_t* data,
                                size_t size) {
    if (!data || width <= 0 || height <= 0) return;
    const int bytes = DumpPixelBytes(channels);
    if (size < static_cast<size_t>(width) * height * bytes) {
        LOG_WARN("[NcnnInstance]SaveMatImage(%s): %zu bytes for %dx%dx%d", path.c_str(), size, width, height,
                 bytes);
        return;
    }
    try {
        // Wraps the caller's buffer without copying it. cv::Mat takes only a non-const pointer,
        // hence the cast; the conversion and the flip below write into images of their own.
        const cv::Mat wrapped(height, width, CV_8UC(bytes), const_cast<uint8_t*>(data));
        if (channels == 3 || channels == 4) {
            cv::Mat swapped, flipped;
            // OpenCV expects blue first when it writes an image, so red and blue change places.
            // Flip code 0 then turns the rows upside down, because GL texture order starts at the
            // bottom row.
            cv::cvtColor(wrapped, swapped, channels == 3 ? cv::COLOR_RGB2BGR : cv::COLOR_RGBA2BGRA);
            cv::flip(swapped, flipped, 0);
            OpenCVCodecs::Write(path, flipped);
        } else {
            // Written as it is, neither swapped nor flipped. Besides 1 and 2 channels this takes
            // unusual counts, such as 5, as four bytes a pixel.
            OpenCVCodecs::Write(path, wrapped);
        }
    } catch (const cv::Exception& e) {
        LOG_WARN("[NcnnInstance]SaveMatImage(%s) failed: %s", path.c_str(), e.what());
    }
}
