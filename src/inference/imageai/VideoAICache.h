#pragma once
// Reusable inference buffers that the inference host lends to one user at a time, so tiles and
// images reuse their memory instead of allocating per run, and the worker threads of that user's
// pixel loops between runs. The host never touches the contents.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/inference/imageai/RowPool.h"
#include "src/inference/imageai/UninitialisedAllocator.h"

// Model input and output planes: written whole by each run before they are read, so never zeroed.
using FloatPlanes = std::vector<float, UninitialisedAllocator<float>>;

struct VideoAICache {
    std::vector<uint8_t> inputPixels;
    std::vector<uint8_t> outputPixels;
    FloatPlanes inputPlanes;
    FloatPlanes outputPlanes;
    // A second set for a pass of windows: the next window's input is converted into one set and the
    // last window's result blended from it while the model reads and writes the other.
    FloatPlanes nextInputPlanes;
    FloatPlanes nextOutputPlanes;
    // The last enlarged picture of the memory-image road (a cv::Mat, shared with whoever received
    // it; held opaquely so that this header stays free of OpenCV); the next pass of the same size
    // writes into it again once nobody else holds it, instead of faulting in a fresh picture of up to
    // hundreds of megabytes (see SuperResolutionImageFilter).
    std::shared_ptr<void> outputImage;
    // Conversions and blends between model runs; the host sizes it like the runtime's thread pool.
    std::unique_ptr<RowPool> rows = std::make_unique<RowPool>();
};
