#pragma once
// The NVIDIA driver bound at run time: once per process the CUDA, CUVID and NVENC function tables
// are loaded through the loaders of nv-codec-headers (which find the driver libraries through the
// system loader only), CUDA is initialised and the CUDA device that drives the application's GL
// context is chosen. Every wrapper below calls its driver function through the loaded table and
// returns the driver's result, or 600 (CUDA_ERROR_NOT_READY) without calling anything when the
// table or the function is missing. Base of the CUDA video decoder.

#include <cstdint>
#include <utility>
#include <vector>

#include <ffnvcodec/dynlink_loader.h>

class GLDevice;

class CudaApi {
public:
    static constexpr CUresult kNotReady = CUDA_ERROR_NOT_READY;
    // The NVENC function list of API 12.0: its size and version word.
    static constexpr size_t kEncodeListSize = 2552;
    static constexpr uint32_t kEncodeListVersion = 0x7002000C;

    // Loads the driver when a GL device is given (once per process).
    explicit CudaApi(GLDevice* device);
    virtual ~CudaApi();
    CudaApi(const CudaApi&) = delete;
    CudaApi& operator=(const CudaApi&) = delete;

    // Loads once per process; every later call returns the first result without loading again.
    static bool Load(GLDevice* device);
    // The ordinal of the CUDA device to decode on, -1 when there is none that drives GL.
    static int32_t ChooseDevice(GLDevice* device);
    // Among ordinals 0 to count - 1, the one in `glDevices` with the highest compute capability,
    // then the most multiprocessors, then the lowest ordinal; -1 when none is in the list.
    static int32_t RankDevices(int32_t count, const std::vector<int32_t>& glDevices);
    static bool IsCudaUsable();
    static int32_t GraphicsDeviceId();

    // For tests: driver tables of their own (null: missing) instead of the driver's, as if a load had
    // run; `usable` and `deviceId` are the outcome it reports. The tables stay the caller's.
    static void UseTables(CudaFunctions* cuda, CuvidFunctions* cuvid, bool usable, int32_t deviceId);
    // The tables in use (null when missing).
    static CudaFunctions* CudaTable();
    static CuvidFunctions* CuvidTable();
    // Logs a failed driver call at WARN level: where it failed, the call's text, the result code with
    // its name and description. True when `result` is success (nothing logged).
    static bool Check(CUresult result, const char* call, const char* file, int line);

#define PM_CUDA_WRAPPER(table, wrapper, member)                                     \
    template <typename... Args>                                                     \
    static CUresult wrapper(Args&&... args) {                                       \
        auto* functions = table();                                                  \
        if (!functions || !functions->member) return kNotReady;                     \
        return functions->member(std::forward<Args>(args)...);                      \
    }
    PM_CUDA_WRAPPER(CudaTable, cuCtxCreate, cuCtxCreate)
    PM_CUDA_WRAPPER(CudaTable, cuCtxDestroy, cuCtxDestroy)
    PM_CUDA_WRAPPER(CudaTable, cuCtxPushCurrent, cuCtxPushCurrent)
    PM_CUDA_WRAPPER(CudaTable, cuCtxPopCurrent, cuCtxPopCurrent)
    PM_CUDA_WRAPPER(CudaTable, cuGetErrorName, cuGetErrorName)
    PM_CUDA_WRAPPER(CudaTable, cuGetErrorString, cuGetErrorString)
    PM_CUDA_WRAPPER(CudaTable, cuGraphicsGLRegisterImage, cuGraphicsGLRegisterImage)
    PM_CUDA_WRAPPER(CudaTable, cuGraphicsMapResources, cuGraphicsMapResources)
    PM_CUDA_WRAPPER(CudaTable, cuGraphicsUnmapResources, cuGraphicsUnmapResources)
    PM_CUDA_WRAPPER(CudaTable, cuGraphicsSubResourceGetMappedArray, cuGraphicsSubResourceGetMappedArray)
    PM_CUDA_WRAPPER(CudaTable, cuGraphicsUnregisterResource, cuGraphicsUnregisterResource)
    PM_CUDA_WRAPPER(CudaTable, cuMemcpy2DAsync, cuMemcpy2DAsync)
    PM_CUDA_WRAPPER(CudaTable, cuStreamCreate, cuStreamCreate)
    PM_CUDA_WRAPPER(CudaTable, cuStreamDestroy, cuStreamDestroy)
    PM_CUDA_WRAPPER(CudaTable, cuStreamSynchronize, cuStreamSynchronize)
    PM_CUDA_WRAPPER(CuvidTable, cuvidGetDecoderCaps, cuvidGetDecoderCaps)
    PM_CUDA_WRAPPER(CuvidTable, cuvidCreateDecoder, cuvidCreateDecoder)
    PM_CUDA_WRAPPER(CuvidTable, cuvidReconfigureDecoder, cuvidReconfigureDecoder)
    PM_CUDA_WRAPPER(CuvidTable, cuvidDestroyDecoder, cuvidDestroyDecoder)
    PM_CUDA_WRAPPER(CuvidTable, cuvidDecodePicture, cuvidDecodePicture)
    PM_CUDA_WRAPPER(CuvidTable, cuvidMapVideoFrame64, cuvidMapVideoFrame)
    PM_CUDA_WRAPPER(CuvidTable, cuvidUnmapVideoFrame64, cuvidUnmapVideoFrame)
    PM_CUDA_WRAPPER(CuvidTable, cuvidCtxLockCreate, cuvidCtxLockCreate)
    PM_CUDA_WRAPPER(CuvidTable, cuvidCtxLockDestroy, cuvidCtxLockDestroy)
    PM_CUDA_WRAPPER(CuvidTable, cuvidCtxLock, cuvidCtxLock)
    PM_CUDA_WRAPPER(CuvidTable, cuvidCtxUnlock, cuvidCtxUnlock)
    PM_CUDA_WRAPPER(CuvidTable, cuvidCreateVideoParser, cuvidCreateVideoParser)
    PM_CUDA_WRAPPER(CuvidTable, cuvidParseVideoData, cuvidParseVideoData)
    PM_CUDA_WRAPPER(CuvidTable, cuvidDestroyVideoParser, cuvidDestroyVideoParser)
#undef PM_CUDA_WRAPPER
};
