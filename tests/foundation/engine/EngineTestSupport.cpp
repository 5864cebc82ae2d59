/*
 * Gives the engine tests their plug-in, models and images. EngineLibrary opens a library and looks
 * up its two exports, Create wraps a new engine with the matching release call, and LoadedEngine
 * joins both with the model bytes. Open must come before Load, and an engine must be gone before
 * its library is closed.
 */
#include "tests/foundation/engine/EngineTestSupport.h"

#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace enginetest {

EngineLibrary::EngineLibrary(const std::string& fileName)
    : m_path(PM_TEST_BIN_DIR "/") {
    m_path += fileName;
    m_handle = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // When the constructor throws, the destructor doesn't run; no handle is open yet, so nothing
    // is left behind.
    if (m_handle == nullptr) throw std::runtime_error("dlopen failed: " + std::string(dlerror()));
    // A missing export leaves a null pointer here and is reported only by Create.
    m_init = reinterpret_cast<InitModuleFunc>(dlsym(m_handle, "InitModule"));
    m_release = reinterpret_cast<ReleaseModuleFunc>(dlsym(m_handle, "ReleaseModule"));
}

EngineLibrary::~EngineLibrary() {
    if (m_handle != nullptr) dlclose(m_handle);
}

std::shared_ptr<IImageAIInference> EngineLibrary::Create() const {
    if (m_init == nullptr || m_release == nullptr) throw std::runtime_error("exports missing in " + m_path);
    // The deleter copies the function pointer, not this object, so it doesn't keep the library
    // loaded.
    ReleaseModuleFunc release = m_release;
    return std::shared_ptr<IImageAIInference>(m_init(),
                                              [release](IImageAIInference* engine) { release(engine); });
}

void LoadedEngine::Open(const std::string& libraryFileName) {
    library = std::make_unique<EngineLibrary>(libraryFileName);
    // Members are destroyed in reverse order of declaration, so the engine is released before the
    // library is unloaded.
    engine = library->Create();
}

bool LoadedEngine::Load(const std::string& modelName, int32_t device) {
    modelBytes = ReadModel(modelName);
    return engine->LoadModel(modelBytes.data(), modelBytes.size(), device);
}

std::string ModelPath(const std::string& name) {
    std::string path = PM_TEST_MODEL_DIR "/";
    path += name;
    return path;
}

std::string ReadModel(const std::string& name) {
    std::ifstream stream(ModelPath(name), std::ios::binary);
    if (!stream) throw std::runtime_error("cannot read model " + ModelPath(name));
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

std::vector<float> MakeImage(int width, int height, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    // Widening first keeps the product from overflowing int.
    std::vector<float> image(static_cast<size_t>(width) * height * 3);
    for (float& sample : image) sample = value(random);
    return image;
}

int CountOccurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    // The search resumes after each match, so overlapping ones aren't counted: "aa" occurs twice
    // in "aaaa".
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

std::string RunCommand(const std::string& command) {
    std::string output;
    // Only standard output is read; the exit status is dropped.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, got);
    pclose(pipe);
    return output;
}

}  // namespace enginetest
