#pragma once
// What every plug-in module of ours (a library that only some work needs, loaded on first use)
// does at its C interface: no exception of the library it wraps crosses it; a failure comes back as
// 0 (or null) with the exception's text in the caller's buffer. Header only, so each module keeps
// its own hidden copy.

#include <cstddef>
#include <cstdio>
#include <exception>

// A function of the module's C interface, the only symbols it shows.
#define PM_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace moduleboundary {

// Copies `text` into the caller's buffer, cut to its size and always terminated.
inline void Say(const char* text, char* error, size_t size) {
    if (error != nullptr && size > 0) std::snprintf(error, size, "%s", text);
}

// Runs `work`; 1 when it returned, 0 with the exception's text (empty for one that is no
// std::exception) when it threw.
template <typename Work>
int Guarded(Work&& work, char* error, size_t size) {
    Say("", error, size);
    try {
        work();
        return 1;
    } catch (const std::exception& e) {
        Say(e.what(), error, size);
    } catch (...) {
    }
    return 0;
}

}  // namespace moduleboundary
