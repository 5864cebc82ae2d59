// A stand-in engine plug-in for the host's failure paths: a null InitModule, a missing
// ReleaseModule, and an engine that throws. It notes its release calls in the file named by the
// environment variable PM_FAKE_ENGINE_LOG, so a test can see what the host did at shutdown.

#include <cstdlib>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>

#include "src/foundation/engine/include/IImageAIInference.h"

namespace {

void Note(const char* what) {
    if (const char* path = std::getenv("PM_FAKE_ENGINE_LOG"))
        std::ofstream(path, std::ios::app) << what << "\n";
}

class ThrowingEngine : public IImageAIInference {
public:
    ~ThrowingEngine() override { Note("destroyed"); }
    bool LoadModel(const void*, uint64_t, int32_t) override { throw std::runtime_error("engine exploded"); }
    void ReleaseModel() override { Note("ReleaseModel"); }
    bool DoInference(int32_t, int32_t, const float*, float**, uint64_t*, uint64_t*, uint64_t*) override {
        throw std::runtime_error("engine exploded");
    }
    bool DoInference(int32_t, int32_t, const float*, const int64_t*, int32_t, int32_t, float*) override {
        throw std::runtime_error("engine exploded");
    }
    int32_t GetInputShape(uint32_t, int64_t*, int64_t*, int64_t*, int64_t*, int64_t*) override { return 0; }
    int32_t GetOutputShape(uint32_t, int64_t*, int64_t*, int64_t*, int64_t*, int64_t*) override { return 0; }
    std::string GetLastMessage() override { return "fake"; }
};

}  // namespace

extern "C" {

IImageAIInference* InitModule() {
#if defined(PM_FAKE_NULL_INIT)
    return nullptr;
#elif defined(PM_FAKE_NO_RELEASE)
    // Nobody can free what this plug-in hands out, so it keeps the engine in its own storage (never
    // destroyed, as the host expects of a plug-in without ReleaseModule).
    alignas(ThrowingEngine) static unsigned char storage[sizeof(ThrowingEngine)];
    return new (storage) ThrowingEngine();
#else
    return new ThrowingEngine();
#endif
}

#ifndef PM_FAKE_NO_RELEASE
void ReleaseModule(IImageAIInference* engine) {
    delete engine;
}
#endif
}
