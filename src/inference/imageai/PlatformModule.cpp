/*
 * Turns platform ids into display names through one shared constant table.
 */
#include "src/inference/imageai/PlatformModule.h"

const std::map<int, std::string>& PlatformNames() {
    // Built once, on the first call, so the returned reference stays valid until program exit.
    static const std::map<int, std::string> names = {
        {0, "ONNXRuntime"}, {1, "ONNXRuntimeCuda"}, {2, "OpenVINO"}, {3, "TensorRT"}, {4, "CoreML"}};
    return names;
}

std::string PlatformName(int platform) {
    auto found = PlatformNames().find(platform);
    return found == PlatformNames().end() ? std::string("Unknown") : found->second;
}
