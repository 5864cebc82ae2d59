// A CUDA driver stand-in for the probe tests. FAKE_CUDA_DEVICES lists device names separated by
// ';' (device i has (i+1) GiB, half of it free, compute capability 8.6); FAKE_CUDA_INIT_RESULT,
// FAKE_CUDA_VERSION_RESULT and FAKE_CUDA_COUNT_RESULT set those calls' results;
// FAKE_CUDA_MEMINFO_FAIL and FAKE_CUDA_NAME_FAIL name one device index whose query fails.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An empty variable counts as unset. Text that is not a number gives 0, not the fallback.
int Number(const char* variable, int fallback) {
    const char* text = std::getenv(variable);
    return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

// Reads the variable afresh on each call. A trailing separator adds an empty name: "A;" gives two
// devices.
std::vector<std::string> Devices() {
    std::vector<std::string> names;
    const char* text = std::getenv("FAKE_CUDA_DEVICES");
    if (text == nullptr || *text == '\0') return names;
    std::string list = text;
    size_t start = 0;
    while (true) {
        const size_t end = list.find(';', start);
        // For "A;B" the first pass takes one character from 0 and the next starts at 2. There end
        // is npos, and substr cuts the oversized length down to the rest of the text.
        names.push_back(list.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return names;
}

// Index of the device whose context is current, or -1 for none. It links the calls: cuCtxCreate_v3
// sets it, cuMemGetInfo_v2 reads it and cuCtxDestroy clears it.
int g_current = -1;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int cuInit(unsigned int) {
    return Number("FAKE_CUDA_INIT_RESULT", 0);
}

__attribute__((visibility("default"))) int cuDriverGetVersion(int* version) {
    *version = 12020;
    // The version is stored even when a failure is requested, so callers must go by the result.
    return Number("FAKE_CUDA_VERSION_RESULT", 0);
}

__attribute__((visibility("default"))) int cuDeviceGetCount(int* count) {
    *count = static_cast<int>(Devices().size());
    return Number("FAKE_CUDA_COUNT_RESULT", 0);
}

__attribute__((visibility("default"))) int cuDeviceGet(int* device, int ordinal) {
    *device = ordinal;
    return 0;
}

__attribute__((visibility("default"))) int cuDeviceGetName(char* name, int length, int device) {
    // The fallback -1 matches no device index, so nothing fails unless the variable is set.
    if (device == Number("FAKE_CUDA_NAME_FAIL", -1)) return 1;
    std::strncpy(name, Devices().at(device).c_str(), static_cast<size_t>(length));
    return 0;
}

__attribute__((visibility("default"))) int cuDeviceGetAttribute(int* value, int attribute, int) {
    // 8 and 6 form the "8.6" in the expected lines; other attributes fail.
    if (attribute == 75)
        *value = 8;
    else if (attribute == 76)
        *value = 6;
    else
        return 1;
    return 0;
}

__attribute__((visibility("default"))) int cuCtxCreate_v3(void** context, void*, int, unsigned int,
                                                          int device) {
    // The handle is just a non-null address, which is enough because cuCtxDestroy ignores its
    // argument. Only one context is tracked, so a second call replaces the first.
    g_current = device;
    *context = &g_current;
    return 0;
}

#ifndef FAKE_CUDA_WITHOUT_CTX_DESTROY
// Left out of the partial driver, which provides the missing entry point case.
__attribute__((visibility("default"))) int cuCtxDestroy(void*) {
    g_current = -1;
    return 0;
}
#endif

__attribute__((visibility("default"))) int cuMemGetInfo_v2(size_t* freeBytes, size_t* totalBytes) {
    // Needs a current context, so a query before creation or after destruction fails. The sizes
    // below are computed in size_t because 2 << 30 for device 1 does not fit a 32-bit int.
    if (g_current < 0 || g_current == Number("FAKE_CUDA_MEMINFO_FAIL", -1)) return 201;
    *totalBytes = static_cast<size_t>(g_current + 1) << 30;
    *freeBytes = *totalBytes / 2;
    return 0;
}

}  // extern "C"
