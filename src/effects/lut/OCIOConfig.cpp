/*
 * Bakes a LUT file into a table of fixed edge by running a regular grid of colours through
 * OpenColorIO, which is reached through function pointers of a module loaded at run time. The
 * first Instance call runs Init, which loads the module and opens the configuration;
 * UpdateOCIOGLState then adds the file as a colour space, once per name and configuration, and
 * converts the grid to "linear". One mutex guards the configuration and the set of added names.
 * While no configuration is open, requests for spaces or tables return false or null.
 */
#include "src/effects/lut/OCIOConfig.h"

#include <cmath>
#include <cstddef>
#include <exception>
#include <new>

#include "src/foundation/utils/DirectroyOperations.h"
#include "src/foundation/utils/DynamicLoading.h"
#include "src/foundation/utils/FileOperations.h"
#include "src/foundation/utils/Logging.h"

namespace {

// The module that does the OpenColorIO work (src/effects/lut/ocio): beside the program unless
// the name is absolute. Loaded with the first configuration, so OpenColorIO and its libraries never
// load with the program; never unloaded, as a linked library would not be.
constexpr const char* kModule = PM_OCIO_MODULE;
constexpr size_t kErrorSize = 1024;

// The module's entry points, null until found. A non-empty `error` is the mark of a failed load.
struct Module {
    DynamicLoading file;
    void* (*open)(const char* path, const char* workingDir, char* error, size_t size) = nullptr;
    void (*close)(void* config) = nullptr;
    int (*addLutSpace)(void* config, const char* name, const char* path, float lower, float upper, char* error,
                       size_t size) = nullptr;
    int (*apply)(void* config, const char* from, const char* to, float* rgb, long pixels, char* error,
                 size_t size) = nullptr;
    std::string error;
};

// Casts the symbol to the type of the pointer given, so the signatures in Module must match the
// exported functions; the compiler cannot check that.
template <typename Pointer>
void Find(const DynamicLoading& file, const char* name, Pointer& pointer) {
    pointer = reinterpret_cast<Pointer>(file.GetFunction(name));
}

// The loaded module, or null with the reason in `why`. Tried once per process.
const Module* LoadedModule(std::string& why) {
    // The language runs this initialiser once even when threads arrive together, and later callers
    // get the stored outcome, a failure with its reason included. The object is never deleted, so
    // a configuration closed during static destruction can still call through it.
    static Module* const module = [] {
        auto* made = new Module;
        const std::string path = kModule[0] == '/' ? std::string(kModule) : diropt::CurrentPath() + "/" + kModule;
        try {
            made->file.Load(path);
            Find(made->file, "PmOcioOpen", made->open);
            Find(made->file, "PmOcioClose", made->close);
            Find(made->file, "PmOcioAddLutSpace", made->addLutSpace);
            Find(made->file, "PmOcioApply", made->apply);
        } catch (const std::exception& e) {
            // With the error set, LoadedModule returns null, so pointers found before the failure
            // are not called after the module is freed.
            made->error = "the colour module could not be loaded: " + path + ": " + e.what();
            made->file.Free();
        }
        return made;
    }();
    why = module->error;
    return module->error.empty() ? module : nullptr;
}

}  // namespace

// Owns the open configuration. `module` must be set whenever `config` is not null, because Reset
// closes through it.
struct OCIOConfig::Impl {
    const Module* module = nullptr;
    void* config = nullptr;

    void Reset() {
        if (config != nullptr) module->close(config);
        config = nullptr;
    }
    ~Impl() { Reset(); }
};

OCIOConfig& OCIOConfig::Instance() {
    static OCIOConfig instance;
    return instance;
}

// Init resets mImpl first, so it has to exist by then. A failed Init still leaves a usable object,
// only with nothing loaded.
OCIOConfig::OCIOConfig() : mImpl(std::make_unique<Impl>()) {
    Init(diropt::CurrentPath() + "/opencolor/config.ocio");
}

OCIOConfig::~OCIOConfig() = default;

bool OCIOConfig::Init(const std::string& path) {
    std::lock_guard lock(mMutex);
    // The old configuration goes first, so a failed Init does not fall back on it. The added names
    // belonged to it and must go too, or the next configuration would be taken to hold spaces it
    // lacks.
    mImpl->Reset();
    mAddedSpaces.clear();
    if (!FileOperations::Exists(path)) {
        LogInitFailure("no file " + path);
        return false;
    }
    std::string why;
    const Module* module = LoadedModule(why);
    if (module == nullptr) {
        LogInitFailure(why);
        return false;
    }
    mImpl->module = module;
    char error[kErrorSize];
    // Relative file references in the configuration resolve beside it.
    mImpl->config = module->open(path.c_str(), FileOperations::GetDirectory(path).c_str(), error, sizeof error);
    if (mImpl->config == nullptr) {
        LogInitFailure(error[0] != '\0' ? path + ": " + error : path);
        return false;
    }
    mInitFailureLogged = false;  // a later failure is news again
    return true;
}

void OCIOConfig::LogInitFailure(const std::string& detail) {
    // Every LUT read would repeat it: the first failure is the news.
    if (mInitFailureLogged) return;
    mInitFailureLogged = true;
    LOG_ERROR("OCIOConfig Init failed");
    LOG_DEBUG("[OCIOConfig]%s", detail.c_str());
}

bool OCIOConfig::IsLoaded() const {
    std::lock_guard lock(mMutex);
    return mImpl->config != nullptr;
}

bool OCIOConfig::AddLutColorSpace(const std::string& name, const std::string& path) {
    std::lock_guard lock(mMutex);
    if (!mImpl->config) return false;
    // The name alone decides: a space added before stays as it is even when `path` differs.
    if (mAddedSpaces.count(name) != 0) return true;
    return AddLutColorSpaceLocked(name, path);
}

// Both callers hold mMutex and have checked that a configuration is open. The name is recorded
// only after the module has accepted the file, so a refused file is tried again at the next call.
bool OCIOConfig::AddLutColorSpaceLocked(const std::string& name, const std::string& path) {
    char error[kErrorSize];
    if (!mImpl->module->addLutSpace(mImpl->config, name.c_str(), path.c_str(), kGridLower, kGridLower + kGridSpan,
                                    error, sizeof error)) {
        if (error[0] != '\0') LOG_WARN("UpdateOCIOGLState:%s", error);
        return false;
    }
    mAddedSpaces.insert(name);
    return true;
}

std::unique_ptr<float[]> OCIOConfig::UpdateOCIOGLState(const std::string& name, const std::string& path) {
    std::lock_guard lock(mMutex);
    // Without a configuration (reported when it failed to load) no table can be made.
    if (!mImpl->config) return nullptr;
    if (mAddedSpaces.count(name) == 0 && !AddLutColorSpaceLocked(name, path)) return nullptr;
    constexpr size_t entries = static_cast<size_t>(kTableEdge) * kTableEdge * kTableEdge;
    std::unique_ptr<float[]> table(new (std::nothrow) float[entries * 3]);
    if (!table) return nullptr;
    for (size_t k = 0; k < entries; ++k) {
        // Red runs fastest: k = 2 * kTableEdge + 1 is red 1, green 2, blue 0. Index 0 becomes
        // kGridLower and index kTableEdge - 1 becomes kGridLower + kGridSpan, the same range that
        // addLutSpace was given.
        const size_t index[3] = {k % kTableEdge, (k / kTableEdge) % kTableEdge, k / (kTableEdge * kTableEdge)};
        for (int c = 0; c < 3; ++c)
            table[k * 3 + c] = kGridLower + kGridSpan * static_cast<float>(index[c]) / (kTableEdge - 1);
    }
    char error[kErrorSize];
    // Converts in place: each grid colour is overwritten by its result, so the position in the
    // table stands for the input.
    if (!mImpl->module->apply(mImpl->config, name.c_str(), "linear", table.get(), static_cast<long>(entries), error,
                              sizeof error)) {
        if (error[0] != '\0') LOG_WARN("UpdateOCIOGLState:%s", error);
        return nullptr;
    }
    // One infinite or NaN number refuses the whole table, since linear filtering would spread it
    // to the colours around it.
    for (size_t i = 0; i < entries * 3; ++i) {
        if (!std::isfinite(table[i])) {
            LOG_WARN("UpdateOCIOGLState:%s gives a value that is not finite", path.c_str());
            return nullptr;
        }
    }
    return table;
}
