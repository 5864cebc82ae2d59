// The two exports of the OpenVINO engine library; it needs no other start-up.

#include "engines/IntelEngine/IntelEngine.h"
#include "engines/include/IImageAIInference.h"

extern "C" IImageAIInference* InitModule() {
    return new IntelEngine();
}

extern "C" void ReleaseModule(IImageAIInference* engine) {
    delete engine;
}
