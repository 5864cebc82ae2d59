#pragma once
// The contract between the inference host and every engine plug-in library. Slot order, export
// names and argument types are fixed: separately built engines implement the same table.

#include <cstdint>
#include <string>

// One inference engine: holds one model at a time for one device and runs it on planar float
// images. Not thread-safe; the host serialises every call, except image runs of an engine whose
// library exports ConcurrentImageRuns (see below). Failures are reported by a false result, and
// GetLastMessage tells what failed.
class IImageAIInference {
public:
    virtual ~IImageAIInference() = default;

    // Reads the model's bytes and prepares it for `device` (>= 0 a GPU, -1 CPU, -2 NPU, -3 all
    // devices). The bytes must stay valid and unchanged until ReleaseModel or the next LoadModel.
    virtual bool LoadModel(const void* data, uint64_t size, int32_t device) = 0;
    virtual void ReleaseModel() = 0;

    // Detector run: input is {1, 3, height, width} planar floats. On true, `output` points at the
    // first output's floats (engine memory, valid until the next run, release, load or
    // destruction), `count` is their number and dim1/dim2 the output's second and third dimension.
    virtual bool DoInference(int32_t width, int32_t height, const float* input, float** output,
                             uint64_t* count, uint64_t* dim1, uint64_t* dim2) = 0;

    // Image run: the model writes {1, C, outHeight, outWidth} straight into the caller's `output`.
    // `shapes` is {N, C, H, W} of the input then of the output; only the output C is read, and a
    // null record means 3 channels.
    virtual bool DoInference(int32_t width, int32_t height, const float* input, const int64_t* shapes,
                             int32_t outWidth, int32_t outHeight, float* output) = 0;

    // Writes dimension k of input/output `index` through dk when dk is not null and the shape has
    // more than k dimensions; returns the number of dimensions (0 for an unknown index).
    virtual int32_t GetInputShape(uint32_t index, int64_t* d0, int64_t* d1, int64_t* d2, int64_t* d3,
                                  int64_t* d4) = 0;
    virtual int32_t GetOutputShape(uint32_t index, int64_t* d0, int64_t* d1, int64_t* d2, int64_t* d3,
                                   int64_t* d4) = 0;

    virtual std::string GetLastMessage() = 0;

    // Threads of the CPU runs of models loaded after this call; 0 or less: every CPU the process
    // may use. Engines without a CPU thread setting ignore it.
    virtual void SetThreadCount(int32_t count) { (void)count; }
};

// The two exports of every engine library, resolved by name, and one optional export.
extern "C" {
using InitModuleFunc = IImageAIInference* (*)();
using ReleaseModuleFunc = void (*)(IImageAIInference*);
using ConcurrentImageRunsFunc = int32_t (*)();

// A new empty engine; the caller owns it until ReleaseModule.
__attribute__((visibility("default"))) IImageAIInference* InitModule();
// Destroys an engine made by InitModule; null is ignored.
__attribute__((visibility("default"))) void ReleaseModule(IImageAIInference* engine);
// Optional. Non-zero: the image DoInference of this library's engines may be called from two
// threads at once (for the loaded model; never together with LoadModel or ReleaseModel), and
// GetLastMessage then tells one of the failures. A library without it gets one call at a time.
__attribute__((visibility("default"))) int32_t ConcurrentImageRuns();
}
