#pragma once
// One loaded engine plug-in: its library, the engine object its InitModule made, its
// ReleaseModule (null when the plug-in lacks it) and whether its engines take image runs at once.
// Platform ids and their display names.

#include <map>
#include <string>

#include "src/foundation/engine/include/IImageAIInference.h"
#include "src/foundation/utils/DynamicLoading.h"

// 0 "ONNXRuntime", 1 "ONNXRuntimeCuda", 2 "OpenVINO", 3 "TensorRT", 4 "CoreML".
const std::map<int, std::string>& PlatformNames();
// The display name of a platform id; "Unknown" for an id without one.
std::string PlatformName(int platform);

struct PlatformModule {
    int platform = 0;
    DynamicLoading library;
    IImageAIInference* engine = nullptr;
    // Makes another engine of the plug-in (for a model kept set up beside the loaded one).
    InitModuleFunc initModule = nullptr;
    ReleaseModuleFunc releaseModule = nullptr;
    // The library exports ConcurrentImageRuns and it answered non-zero.
    bool concurrentImageRuns = false;
};
