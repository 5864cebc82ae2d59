/*
 * Binds the NVIDIA driver once per process and picks the device to decode on. The first Load loads
 * the three function tables, creates the NVENC function list, initialises CUDA and lets
 * ChooseDevice and RankDevices settle the ordinal. Its outcome, good or bad, stays in one static
 * binding that the getters and the header's wrappers read. Tables can be present although CUDA is
 * unusable, so IsCudaUsable is the test, not a non-null table.
 */
#include "src/decoders/cuda/CudaApi/CudaApi.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "src/gl/frames/GLEnvironment.h"
#include "src/foundation/utils/Logging.h"

namespace {

// The driver binding of the process: loaded at most once, then only read.
struct Binding {
    // Not recursive: what Load calls while holding it, such as ChooseDevice and the error text
    // helpers, must reach the binding without locking, or the thread would block on itself.
    std::mutex mutex;
    CudaFunctions* s_cuda_api = nullptr;
    CuvidFunctions* cuvid = nullptr;
    NvencFunctions* nvenc = nullptr;
    std::unique_ptr<uint8_t[]> encodeList;
    int32_t s_grahphics_device_id = -1;
    bool loadTried = false;
    bool cudaUsable = false;
};

Binding& TheBinding() {
    static Binding binding;
    return binding;
}

const char* ErrorName(CUresult code) {
    const char* text = nullptr;
    CudaFunctions* cuda = TheBinding().s_cuda_api;
    if (cuda && cuda->cuGetErrorName) cuda->cuGetErrorName(code, &text);
    // The table may be missing or the driver may leave the text unset; an empty string keeps the
    // %s of the log lines valid.
    return text ? text : "";
}

const char* ErrorDescription(CUresult code) {
    const char* text = nullptr;
    CudaFunctions* cuda = TheBinding().s_cuda_api;
    if (cuda && cuda->cuGetErrorString) cuda->cuGetErrorString(code, &text);
    return text ? text : "";
}

}  // namespace

// The result of the load is not reported here. A null device loads nothing and leaves the one
// attempt to a later call.
CudaApi::CudaApi(GLDevice* device) {
    if (device) Load(device);
}

CudaApi::~CudaApi() = default;

CudaFunctions* CudaApi::CudaTable() {
    return TheBinding().s_cuda_api;
}

CuvidFunctions* CudaApi::CuvidTable() {
    return TheBinding().cuvid;
}

bool CudaApi::Check(CUresult result, const char* call, const char* file, int line) {
    if (result == CUDA_SUCCESS) return true;
    LOG_WARN("CUDA error %s@%d. %s: %d %s - %s", file, line, call, static_cast<int>(result), ErrorName(result),
             ErrorDescription(result));
    return false;
}

bool CudaApi::IsCudaUsable() {
    Binding& binding = TheBinding();
    std::lock_guard<std::mutex> lock(binding.mutex);
    return binding.cudaUsable;
}

int32_t CudaApi::GraphicsDeviceId() {
    Binding& binding = TheBinding();
    std::lock_guard<std::mutex> lock(binding.mutex);
    return binding.s_grahphics_device_id;
}

void CudaApi::UseTables(CudaFunctions* cuda, CuvidFunctions* cuvid, bool usable, int32_t deviceId) {
    Binding& binding = TheBinding();
    std::lock_guard<std::mutex> lock(binding.mutex);
    // Makes a later Load return `usable` at once, without touching the real driver.
    binding.loadTried = true;
    binding.s_cuda_api = cuda;
    binding.cuvid = cuvid;
    binding.cudaUsable = usable;
    binding.s_grahphics_device_id = deviceId;
}

bool CudaApi::Load(GLDevice* device) {
    Binding& binding = TheBinding();
    // Held for the whole load: decoders made on other threads meanwhile wait and see its result.
    std::lock_guard<std::mutex> lock(binding.mutex);
    if (binding.loadTried) return binding.cudaUsable;
    // Set before the attempt, so that a failure is final and not repeated for each decoder.
    binding.loadTried = true;
    binding.cudaUsable = false;

    if (cuda_load_functions(&binding.s_cuda_api, nullptr) < 0 || !binding.s_cuda_api) {
        binding.s_cuda_api = nullptr;
        LOG_WARN("CUDA api load failed!");
    }
    if (cuvid_load_functions(&binding.cuvid, nullptr) < 0 || !binding.cuvid) {
        binding.cuvid = nullptr;
        LOG_WARN("cuvid api load failed!");
    }
    if (nvenc_load_functions(&binding.nvenc, nullptr) < 0 || !binding.nvenc) {
        binding.nvenc = nullptr;
        LOG_WARN("evenc api load failed!");
    }
    // Tested after all three loads, so the log names every table that is missing.
    if (!binding.s_cuda_api || !binding.cuvid || !binding.nvenc) return false;

    binding.encodeList = std::make_unique<uint8_t[]>(kEncodeListSize);
    std::memset(binding.encodeList.get(), 0, kEncodeListSize);
    const uint32_t version = kEncodeListVersion;
    // The driver checks the version word at the start of the list, so it must be in the zeroed
    // buffer before the call.
    std::memcpy(binding.encodeList.get(), &version, sizeof(version));
    if (binding.nvenc->NvEncodeAPICreateInstance(
            reinterpret_cast<NV_ENCODE_API_FUNCTION_LIST*>(binding.encodeList.get())) != 0) {
        LOG_WARN("nvEncoderAPI load failed!");
        return false;
    }
    const CUresult initialised = binding.s_cuda_api->cuInit(0);
    if (initialised != CUDA_SUCCESS) {
        LOG_WARN("CUDA error %s@%d. s_cuda_api->cuInit(0): %d %s - %s", __FILE__, __LINE__,
                 static_cast<int>(initialised), ErrorName(initialised), ErrorDescription(initialised));
        return false;
    }
    binding.s_grahphics_device_id = ChooseDevice(device);
    binding.cudaUsable = binding.s_grahphics_device_id != -1;
    return binding.cudaUsable;
}

int32_t CudaApi::ChooseDevice(GLDevice* device) {
    CudaFunctions* cuda = TheBinding().s_cuda_api;
    int count = 0;
    if (!cuda || !cuda->cuDeviceGetCount || cuda->cuDeviceGetCount(&count) != CUDA_SUCCESS) count = 0;
    if (count < 1) {
        LOG_WARN("None Nvidia Graphics Card!");
        return -1;
    }
    std::vector<int32_t> glDevices;
    if (device && cuda->cuGLGetDevices) {
        // cuGLGetDevices reports on the GL context current on this thread, so the environment
        // lives until the query is over. If the query fails, the list stays empty and no device is
        // chosen.
        GLEnvironment environment(device);
        unsigned int found = 0;
        CUdevice list[255] = {};
        if (cuda->cuGLGetDevices(&found, list, 255, CU_GL_DEVICE_LIST_ALL) == CUDA_SUCCESS) {
            glDevices.assign(list, list + std::min<unsigned int>(found, 255));
        }
    }
    return RankDevices(count, glDevices);
}

int32_t CudaApi::RankDevices(int32_t count, const std::vector<int32_t>& glDevices) {
    CudaFunctions* cuda = TheBinding().s_cuda_api;
    int32_t best = -1;
    int bestCapability = -1;
    int bestProcessors = -1;
    for (int32_t i = 0; i < count; ++i) {
        int major = 0;
        int minor = 0;
        int processors = 0;
        if (cuda && cuda->cuDeviceComputeCapability) cuda->cuDeviceComputeCapability(&major, &minor, i);
        if (cuda && cuda->cuDeviceGetAttribute) {
            cuda->cuDeviceGetAttribute(&processors, CU_DEVICE_ATTRIBUTE_MULTIPROCESSOR_COUNT, i);
        }
        if (std::find(glDevices.begin(), glDevices.end(), i) == glDevices.end()) {
            LOG_INFO("Not GL CUDA Device.");
            continue;
        }
        // The factor 16 puts major before minor: 8.6 gives 134, 7.5 gives 117. If devices 0, 1 and
        // 2 have 7.5, 8.6 and 8.6 with equal processor counts, 1 wins, since only a strictly
        // better device replaces the best. The bests start at -1, so a listed device whose queries
        // leave zeros can still be chosen.
        const int capability = major * 16 + minor;
        if (capability > bestCapability || (capability == bestCapability && processors > bestProcessors)) {
            best = i;
            bestCapability = capability;
            bestProcessors = processors;
        }
    }
    LOG_INFO("CUDA Chosen ID: %d", best);
    return best;
}
