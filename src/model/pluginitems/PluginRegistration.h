#pragma once
// The plain records a plug-in library exchanges with the host: the registration it passes to the
// host's register callback, and what the host passes to the registration's create function.
// Shared with plug-ins: field order and widths are fixed.

#include <cstdint>

#include "src/foundation/utils/PluginHostInterface.h"

struct PluginCreateInfo {
    // The text the host passes to Plugin::Create.
    const char* name = nullptr;
    const PluginHostInterface* host = nullptr;
};

struct PluginRegistration {
    using CreateFunction = void* (*)(const PluginCreateInfo* info);
    using DestroyFunction = int32_t (*)(void* object);

    const char* type = nullptr;    // "decoder", "TextPlugin"
    const char* name = nullptr;    // "opencvdecoder"
    const char* vendor = nullptr;  // the built-in plug-ins give "brevanti"
    int32_t major = 0;
    int32_t minor = 0;
    CreateFunction create = nullptr;    // may return null
    DestroyFunction destroy = nullptr;  // destroys an object made by create
};

// A library's init function: registers the library's plug-ins through the table and returns a
// release function (void(), taking and returning nothing) or null.
using PluginInitFunction = void* (*)(const PluginHostInterface* host);
using PluginReleaseFunction = void (*)();
