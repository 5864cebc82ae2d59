/*
 * Keeps one process-wide map from library name to handle. Callers go through LoadCachedLibrary,
 * and handles stay valid until the static cache is destroyed.
 */
#include "src/platform/probes/nvidia/LibraryCache.h"

#include <dlfcn.h>

#include <filesystem>

LibraryCache& LibraryCache::Instance() {
    static LibraryCache cache;
    return cache;
}

LibraryCache::~LibraryCache() {
    for (auto& [name, handle] : m_handles) {
        if (handle != nullptr) dlclose(handle);
    }
}

void* LibraryCache::Load(std::string name) {
    // Only the part after the last '/' is searched for a dot: "libcuda" becomes "libcuda.so",
    // while "libcuda.so.1" stays as it is.
    const size_t slash = name.rfind('/');
    const std::string fileName = slash == std::string::npos ? name : name.substr(slash + 1);
    if (fileName.find('.') == std::string::npos) name += ".so";

    // Held across dlopen, so two threads asking for one name cannot both open it.
    const std::lock_guard lock(m_mutex);
    auto found = m_handles.find(name);
    if (found != m_handles.end()) return found->second;
    std::string path = name;
    if (name.find('/') != std::string::npos) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(name, error);
        if (!error) path = absolute.string();
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    m_handles.emplace(name, handle);
    return handle;
}

void* LoadCachedLibrary(std::string name) {
    return LibraryCache::Instance().Load(std::move(name));
}
