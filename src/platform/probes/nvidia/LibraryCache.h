#pragma once
// Shared libraries opened by name once per process and closed at exit.

#include <map>
#include <mutex>
#include <string>

class LibraryCache {
public:
    static LibraryCache& Instance();
    ~LibraryCache();
    LibraryCache(const LibraryCache&) = delete;
    LibraryCache& operator=(const LibraryCache&) = delete;

    // See LoadCachedLibrary.
    void* Load(std::string name);

private:
    LibraryCache() = default;
    std::mutex m_mutex;
    std::map<std::string, void*> m_handles;
};

// Opens a library through the system loader (RTLD_NOW | RTLD_LOCAL) and returns its handle, or
// null. ".so" is appended to a file name without '.'; a name with a '/' is made absolute first.
// A name that failed once is not tried again.
void* LoadCachedLibrary(std::string name);
