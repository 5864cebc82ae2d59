/*
 * Opens the engine plug-in with dlopen, looks up its two exported functions and keeps the engine
 * that InitModule returns for as long as the wrapper lives.
 */
#include "tests/models/ModelEngine.h"

#include <dlfcn.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace modeltest {

Engine::Engine() {
    const std::string path = PM_TEST_BIN_DIR "/libDirectMlEngine.so";
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) throw std::runtime_error("dlopen failed: " + std::string(dlerror()));
    auto init = reinterpret_cast<InitModuleFunc>(dlsym(m_handle, "InitModule"));
    m_release = reinterpret_cast<ReleaseModuleFunc>(dlsym(m_handle, "ReleaseModule"));
    if (init == nullptr || m_release == nullptr) throw std::runtime_error("engine exports missing");
    m_engine = init();
}

Engine::~Engine() {
    // The engine's code lives in the library, so the object has to be released before dlclose may
    // unmap that code.
    m_release(m_engine);
    dlclose(m_handle);
}

std::string ReadFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

}  // namespace modeltest
