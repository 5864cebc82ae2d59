#pragma once
// The DirectML engine plug-in, loaded by absolute path as the host does; it runs ONNX Runtime's CPU
// provider in the tests of the shipped models.

#include <string>

#include "src/foundation/engine/include/IImageAIInference.h"

namespace modeltest {

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    IImageAIInference* operator->() const { return m_engine; }

private:
    void* m_handle = nullptr;
    ReleaseModuleFunc m_release = nullptr;
    IImageAIInference* m_engine = nullptr;
};

// The whole file as bytes; throws when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace modeltest
