/*
 * Builds the table of shared libraries per engine once, on first use, and hands out one read-only
 * object, whose plug-in map ImageAI.cpp turns into load paths.
 */
#include "src/inference/imageai/EngineFiles.h"

const EngineFiles& EngineFiles::platform() {
    static const EngineFiles files{
        {"libNvidiaEngine.so", "libcudart.so.11.0", "libnvinfer.so.8"},
        {"libDirectMlEngine.so", "libonnxruntime.so"},
        "libDirectML.so",
        "libIntelEngine.so",
        "",
        "",
        "",
        "",
        "",
        "",
        {{0, "libDirectMlEngine.so"},
         {1, "libCudaEngine.so"},
         {2, "libIntelEngine.so"},
         {3, "libNvidiaEngine.so"}},
    };
    return files;
}
