// The two exports of the OpenVINO engine library; it needs no other start-up.

#include "src/inference/engines/intel/IntelEngine.h"
#include "src/foundation/engine/include/IImageAIInference.h"

extern "C" IImageAIInference* InitModule() {
    return new IntelEngine();
}

extern "C" void ReleaseModule(IImageAIInference* engine) {
    delete engine;
}
