/*
 * Wraps the dl* loader calls and turns their failures into exceptions. Load has to succeed before
 * GetFunction can resolve a name, and an address it returned stays usable only until Free, another
 * Load or the destructor closes the handle. The loader keeps its error text until it is read, so
 * old text is emptied before the calls whose failure is reported.
 */
#include "src/foundation/utils/DynamicLoading.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>

#include "src/foundation/utils/DynamicLoadingExecption.h"
#include "src/foundation/utils/FileOperations.h"

namespace {

// Reading the text also clears it, so a second call after the same failure gets only the fallback.
std::string LoaderError() {
    const char* text = ::dlerror();
    return text ? std::string(text) : std::string("unknown loader error");
}

}  // namespace

DynamicLoading::DynamicLoading() = default;

DynamicLoading::~DynamicLoading() {
    Free();
    name.clear();
}

void DynamicLoading::Load(const std::string& fileName) {
    Free();
    name.clear();
    std::string native;
    // A bare or relative name would let the loader search the system paths or the working folder.
    if (!FileOperations::ToNativePath(fileName, native) || native.empty() || native.front() != '/') {
        throw DynamicLoadingExecption(EINVAL, "the library must be given by absolute path: " + fileName,
                                      BV_ORIGIN("DynamicLoading::Load"));
    }
    struct stat info {};
    // Checked first so that a missing file is reported by its errno, such as ENOENT, and not as
    // ELIBBAD.
    if (::stat(native.c_str(), &info) != 0) {
        const int error = errno;
        throw DynamicLoadingExecption(static_cast<uint32_t>(error), BV_ORIGIN("DynamicLoading::Load"));
    }
    ::dlerror();
    // RTLD_NOW makes an unresolved function fail here, not at its first call; RTLD_LOCAL keeps the
    // exports from resolving symbols of libraries loaded later.
    void* handle = ::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        throw DynamicLoadingExecption(ELIBBAD, LoaderError(), BV_ORIGIN("DynamicLoading::Load"));
    }
    module = handle;
    name = fileName;
}

void* DynamicLoading::GetFunction(std::string functionName) const {
    if (!module) {
        throw DynamicLoadingExecption(kProcedureNotFound, "no library loaded",
                                      BV_ORIGIN("DynamicLoading::GetFunction"));
    }
    ::dlerror();
    void* address = ::dlsym(module, functionName.c_str());
    if (!address) {
        throw DynamicLoadingExecption(kProcedureNotFound, LoaderError(),
                                      BV_ORIGIN("DynamicLoading::GetFunction"));
    }
    return address;
}

void DynamicLoading::Free() {
    if (module) {
        ::dlclose(module);
        module = nullptr;
    }
}

bool DynamicLoading::InProcess(const std::string& fileName) {
    // With RTLD_NOLOAD a handle comes back only for a library already present, but it adds a
    // reference that must be given back.
    void* handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return false;
    ::dlclose(handle);
    return true;
}

std::string DynamicLoading::OneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            // White space at the start adds nothing because the line is still empty; "a\n  b "
            // becomes "a b " here and loses the last space below.
            line += c;
        } else if (!line.empty() && line.back() != ' ') {
            line += ' ';
        }
    }
    if (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}
