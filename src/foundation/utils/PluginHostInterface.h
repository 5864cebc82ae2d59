#pragma once
// The host callback table that the plug-in host hands to every plug-in library. A plain record shared
// with plug-ins: field order and widths are fixed. Plug-ins pass `host` back as the last argument.

#include <cstdint>

struct PluginRegistration;

struct PluginHostInterface {
    using RegisterFunction = int32_t (*)(const char* type, const char* name, const PluginRegistration* info,
                                         void* host);
    using ServiceFunction = int32_t (*)(const char* name, void* param, void* host);

    void* host = nullptr;
    int32_t major = 0;
    int32_t minor = 0;
    RegisterFunction RegisterPlugin = nullptr;
    ServiceFunction InvokeService = nullptr;
};
