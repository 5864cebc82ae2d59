#pragma once
// What a plug-in library hands to the host's RegisterPlugin: its kind, name and version, and the
// plain functions that make and release its object. Plain records shared with plug-ins: field
// order and widths are fixed. The host copies what it keeps.

#include <cstdint>

struct PluginHostInterface;

// The record the host passes to a plug-in's create function.
struct PluginCreateRecord {
    const char* name = nullptr;
    const PluginHostInterface* host = nullptr;
};

struct PluginRegistration {
    // A new plug-in object owned by the host, or null.
    using CreateFunction = void* (*)(const PluginCreateRecord* record);
    // Releases an object made by the create function; null is ignored. Returns 0.
    using DestroyFunction = int32_t (*)(void* object);

    const char* type = nullptr;
    const char* name = nullptr;
    const char* vendor = nullptr;
    int32_t major = 0;
    int32_t minor = 0;
    CreateFunction Create = nullptr;
    DestroyFunction Destroy = nullptr;
};
